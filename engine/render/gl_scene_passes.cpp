#include "engine/render/gl_scene_passes.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>

#include "engine/render/gl_shaders.h"
#include "engine/render/light.h"
#include "engine/render/light_selection.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene_object.h"

namespace vollary {
namespace {

GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace

// ---- Sky ----------------------------------------------------------------------------------------

SkyPass::~SkyPass() {
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool SkyPass::init(bool gles, std::string& error) {
    program_ = gl::buildProgram(gles, gl_shaders::kSkyVertex, gl_shaders::kSkyFragment, error);
    if (!program_) return false;
    invViewProj_ = uniform(program_, "uInvViewProj");
    cameraPos_ = uniform(program_, "uCameraPos");
    top_ = uniform(program_, "uTop");
    horizon_ = uniform(program_, "uHorizon");
    sunDir_ = uniform(program_, "uSunDir");
    sunColour_ = uniform(program_, "uSunColour");
    fog_ = uniform(program_, "uFog");
    fogColour_ = uniform(program_, "uFogColour");
    glGenVertexArrays(1, &vao_);
    return true;
}

void SkyPass::draw(const SceneView& v, const glm::vec3& sunDir, const glm::vec3& sunColour) {
    const Environment& e = *v.environment;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glUniformMatrix4fv(invViewProj_, 1, GL_FALSE, glm::value_ptr(glm::inverse(v.viewProj)));
    glUniform3fv(cameraPos_, 1, glm::value_ptr(v.eye));
    const glm::vec3 top = rgb(e.skyTop), horizon = rgb(e.skyHorizon);
    glUniform3fv(top_, 1, glm::value_ptr(top));
    glUniform3fv(horizon_, 1, glm::value_ptr(horizon));
    glUniform3fv(sunDir_, 1, glm::value_ptr(sunDir));
    glUniform3fv(sunColour_, 1, glm::value_ptr(sunColour));
    glUniform4fv(fog_, 1, glm::value_ptr(v.fog));
    glUniform3fv(fogColour_, 1, glm::value_ptr(v.fogColour));
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// ---- Meshes -------------------------------------------------------------------------------------

MeshPass::~MeshPass() {
    if (program_) glDeleteProgram(program_);
}

bool MeshPass::init(bool gles, std::string& error) {
    program_ = gl::buildProgram(gles, gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, error);
    if (!program_) return false;
    viewProj_ = uniform(program_, "uViewProj");
    model_ = uniform(program_, "uModel");
    normalMat_ = uniform(program_, "uNormalMat");
    tilingOffset_ = uniform(program_, "uTilingOffset");
    colour_ = uniform(program_, "uColour");
    emission_ = uniform(program_, "uEmission");
    useTexture_ = uniform(program_, "uUseTexture");
    unlit_ = uniform(program_, "uUnlit");
    texture_ = uniform(program_, "uTexture");
    cameraPos_ = uniform(program_, "uCameraPos");
    ambientSky_ = uniform(program_, "uAmbientSky");
    ambientGround_ = uniform(program_, "uAmbientGround");
    lightCount_ = uniform(program_, "uLightCount");
    lightPos_ = uniform(program_, "uLightPos");
    lightColour_ = uniform(program_, "uLightColour");
    fog_ = uniform(program_, "uFog");
    fogColour_ = uniform(program_, "uFogColour");
    return true;
}

size_t MeshPass::draw(const SceneView& v, const std::vector<Light*>& lights, std::vector<MeshRenderer*>& visible,
                      GpuCache& cache) {
    const Environment& e = *v.environment;
    const glm::vec3 eye = v.eye;
    lightsShaded_ = 0;
    auto firstTransparent =
        std::partition(visible.begin(), visible.end(), [](MeshRenderer* r) { return !r->material.transparent(); });
    // Opaque front to back: what is hidden then fails the depth test before it is shaded, which
    // saves more than grouping by texture would (fill, not state changes, is what costs).
    depthKeys_.clear();
    for (auto it = visible.begin(); it != firstTransparent; ++it) {
        // The nearest point of the box: a long ground block is near though its centre is not.
        const Bounds box = (*it)->worldBounds();
        const glm::vec3 d = glm::clamp(eye, box.min, box.max) - eye;
        depthKeys_.push_back({glm::dot(d, d), *it});
    }
    std::sort(depthKeys_.begin(), depthKeys_.end(), [](const DepthKey& a, const DepthKey& b) {
        if (a.distance2 != b.distance2) return a.distance2 < b.distance2;
        return a.renderer->mesh->id() < b.renderer->mesh->id();
    });
    for (size_t i = 0; i < depthKeys_.size(); ++i) visible[i] = depthKeys_[i].renderer;
    std::sort(firstTransparent, visible.end(), [&](MeshRenderer* a, MeshRenderer* b) {
        return glm::length(a->object().position() - eye) > glm::length(b->object().position() - eye);
    });

    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(v.viewProj));
    glUniform3fv(cameraPos_, 1, glm::value_ptr(eye));
    const glm::vec3 ambSky = rgb(e.ambientSky) * e.ambientIntensity;
    const glm::vec3 ambGround = rgb(e.ambientGround) * e.ambientIntensity;
    glUniform3fv(ambientSky_, 1, glm::value_ptr(ambSky));
    glUniform3fv(ambientGround_, 1, glm::value_ptr(ambGround));
    glUniform4fv(fog_, 1, glm::value_ptr(v.fog));
    glUniform3fv(fogColour_, 1, glm::value_ptr(v.fogColour));
    glUniform1i(texture_, 0);
    gatherShadedLights(lights, lights_);
    LightPick uploaded{}, pick{};
    int uploadedCount = -1;
    // Each object is shaded with the lights that reach it; neighbours mostly share theirs, so the
    // uniforms change only when the set does.
    auto useLightsFor = [&](const MeshRenderer& r) {
        const int n = r.material.unlit ? 0 : lightsReaching(lights_, r.worldBounds(), pick);
        lightsShaded_ += static_cast<size_t>(n);
        if (n == uploadedCount && std::equal(pick.begin(), pick.begin() + n, uploaded.begin())) return;
        glm::vec4 pos[kMaxShadedLights], colour[kMaxShadedLights];
        for (int i = 0; i < n; ++i) {
            pos[i] = lights_[pick[static_cast<size_t>(i)]].position;
            colour[i] = lights_[pick[static_cast<size_t>(i)]].colour;
        }
        glUniform1i(lightCount_, n);
        if (n > 0) {
            glUniform4fv(lightPos_, n, glm::value_ptr(pos[0]));
            glUniform4fv(lightColour_, n, glm::value_ptr(colour[0]));
        }
        uploaded = pick;
        uploadedCount = n;
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CW);  // the left-handed view mirrors the winding
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    size_t drawCalls = 0;
    bool blending = false;
    GLuint boundTexture = 0;
    int cullState = -1;
    for (auto it = visible.begin(); it != visible.end(); ++it) {
        MeshRenderer* r = *it;
        const bool transparent = it >= firstTransparent;
        if (transparent != blending) {
            blending = transparent;
            if (blending) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
        }
        if (int want = r->mesh->closed ? 1 : 0; want != cullState) {
            cullState = want;
            if (want) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
        }
        GpuMesh& g = cache.upload(r->mesh);
        const Material& mat = r->material;
        useLightsFor(*r);
        glm::mat4 model = r->object().worldMatrix();
        if (v.drawOffset)
            if (const glm::vec3 off = (*v.drawOffset)(r->object()); off != glm::vec3(0.f))
                model = glm::translate(glm::mat4(1.f), off) * model;
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(model_, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(normalMat_, 1, GL_FALSE, glm::value_ptr(normalMat));
        const glm::vec4 to{mat.tiling, mat.offset};
        glUniform4fv(tilingOffset_, 1, glm::value_ptr(to));
        glUniform4fv(colour_, 1, glm::value_ptr(mat.colour));
        const glm::vec3 em = rgb(mat.emission);
        glUniform3fv(emission_, 1, glm::value_ptr(em));
        glUniform1i(unlit_, mat.unlit ? 1 : 0);
        if (mat.texture) {
            const GLuint t = cache.texture(mat.texture);
            if (t != boundTexture) {
                glBindTexture(GL_TEXTURE_2D, t);
                boundTexture = t;
            }
            glUniform1i(useTexture_, 1);
        } else {
            glUniform1i(useTexture_, 0);
        }
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
    }
    glDisable(GL_CULL_FACE);
    return drawCalls;
}

// ---- Particles ----------------------------------------------------------------------------------

ParticlePass::~ParticlePass() {
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
}

bool ParticlePass::init(bool gles, std::string& error) {
    program_ = gl::buildProgram(gles, gl_shaders::kParticleVertex, gl_shaders::kParticleFragment, error);
    if (!program_) return false;
    viewProj_ = uniform(program_, "uViewProj");
    cameraPos_ = uniform(program_, "uCameraPos");
    fog_ = uniform(program_, "uFog");
    fogColour_ = uniform(program_, "uFogColour");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

size_t ParticlePass::draw(const SceneView& v, const std::vector<ParticleSystem*>& systems, size_t& drawCalls) {
    // Sorted by nothing: soft and small, they blend well enough.
    data_.clear();
    const glm::vec3 camRight = glm::vec3(v.view[0][0], v.view[1][0], v.view[2][0]);
    const glm::vec3 camUp = glm::vec3(v.view[0][1], v.view[1][1], v.view[2][1]);
    size_t count = 0;
    for (auto* ps : systems)
        for (const Particle& p : ps->particles()) {
            const float h = p.size * 0.5f;
            const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                const glm::vec3 pos = p.position + (camRight * c.x + camUp * c.y) * h;
                data_.insert(data_.end(),
                             {pos.x, pos.y, pos.z, c.x, c.y, p.colour.r, p.colour.g, p.colour.b, p.colour.a});
            }
            ++count;
        }
    if (count == 0) return 0;
    glBindVertexArray(vao_);
    if (count > capacity_) {
        capacity_ = std::max(count, capacity_ * 2);
        std::vector<uint32_t> idx;
        idx.reserve(capacity_ * 6);
        for (uint32_t q = 0; q < capacity_; ++q) {
            const uint32_t b = q * 4;
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(), GL_STREAM_DRAW);
    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(v.viewProj));
    glUniform3fv(cameraPos_, 1, glm::value_ptr(v.eye));
    glUniform4fv(fog_, 1, glm::value_ptr(v.fog));
    glUniform3fv(fogColour_, 1, glm::value_ptr(v.fogColour));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    return count;
}

}  // namespace vollary
