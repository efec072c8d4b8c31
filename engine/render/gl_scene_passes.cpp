/*
 * Three passes turn a SceneView into GL draws: the sky as a backdrop, meshes with the lights that
 * reach them, and particles as quads facing the camera. They are meant to run in that order, since
 * each leaves GL state behind that the next one sets anew or relies on, such as the depth test
 * that the particles inherit from the meshes. Sky and mesh programs come in a full and a lean
 * form. Programs not needed at init are built at first use, and a failed build is remembered so
 * that it is not tried again each frame.
 */
#include "engine/render/gl_scene_passes.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/render/gl_shaders.h"
#include "engine/render/light.h"
#include "engine/render/light_selection.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene_object.h"

namespace vollary {
namespace {

// Gives -1 for a name the linked program does not use. GL silently ignores writes to location -1,
// so programs with different uniforms can share one table and one upload path.
GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace

// ---- Sky ----------------------------------------------------------------------------------------

namespace {
// Cells of the lean sky's grid across and down the screen: the gradient and the sun's wide glow are
// smooth enough for it, and a software rasterizer pays for every triangle.
constexpr int kSkyColumns = 16, kSkyRows = 9;
}  // namespace

// An id of 0 means the object was never made. The context must still be current here.
SkyPass::~SkyPass() {
    for (Program* p : {&full_, &leanSky_})
        if (p->id) glDeleteProgram(p->id);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (gridVao_) glDeleteVertexArrays(1, &gridVao_);
    if (gridVbo_) glDeleteBuffers(1, &gridVbo_);
    if (gridIbo_) glDeleteBuffers(1, &gridIbo_);
}

bool SkyPass::init(bool gles, std::string& error) {
    gles_ = gles;
    // This vertex array stays empty: the full sky draws three vertices without attributes, but a
    // core profile still wants a vertex array bound.
    glGenVertexArrays(1, &vao_);
    // The lean sky's grid, in clip space.
    std::vector<float> xy;
    // Both loops include the last edge, giving 17 by 10 points. Column 0 lands at x = -1, column 8
    // at 0 and column 16 at 1.
    for (int r = 0; r <= kSkyRows; ++r)
        for (int c = 0; c <= kSkyColumns; ++c)
            xy.insert(xy.end(), {-1.f + 2.f * static_cast<float>(c) / kSkyColumns,
                                 -1.f + 2.f * static_cast<float>(r) / kSkyRows});
    std::vector<uint32_t> idx;
    for (int r = 0; r < kSkyRows; ++r)
        for (int c = 0; c < kSkyColumns; ++c) {
            // The four corners of a cell, with d and e one row further on. Row 1, column 2 gives a
            // = 19, b = 20, d = 36 and e = 37, drawn as triangles 19, 20, 37 and 19, 37, 36.
            const uint32_t a = static_cast<uint32_t>(r * (kSkyColumns + 1) + c), b = a + 1,
                           d = a + static_cast<uint32_t>(kSkyColumns + 1), e = d + 1;
            idx.insert(idx.end(), {a, b, e, a, e, d});
        }
    gridIndices_ = static_cast<GLsizei>(idx.size());
    glGenVertexArrays(1, &gridVao_);
    glGenBuffers(1, &gridVbo_);
    glGenBuffers(1, &gridIbo_);
    // The vertex array records the attribute layout and the index buffer binding, so it is bound
    // before both and released only after the index buffer is filled.
    glBindVertexArray(gridVao_);
    glBindBuffer(GL_ARRAY_BUFFER, gridVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(xy.size() * sizeof(float)), xy.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gridIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    // Only the sky in use now is built; the other when first drawn.
    if (program(lean_)) return true;
    error = "the sky shader could not be built";
    return false;
}

// Returns null when the wanted sky cannot be had. One failure stops further builds of either sky,
// which also keeps the message from repeating, but a sky that was already built goes on being
// returned.
SkyPass::Program* SkyPass::program(bool lean) {
    Program& p = lean ? leanSky_ : full_;
    if (!p.id && !failed_) {
        std::string error;
        p.id = lean ? gl::buildProgram(gles_, gl_shaders::kLeanSkyVertex, gl_shaders::kLeanSkyFragment, error)
                    : gl::buildProgram(gles_, gl_shaders::kSkyVertex, gl_shaders::kSkyFragment, error);
        if (!p.id) {
            std::fprintf(stderr, "vollary: the sky shader could not be built: %s\n", error.c_str());
            failed_ = true;
            return nullptr;
        }
        p.invViewProj = uniform(p.id, "uInvViewProj");
        p.cameraPos = uniform(p.id, "uCameraPos");
        p.top = uniform(p.id, "uTop");
        p.horizon = uniform(p.id, "uHorizon");
        p.sunDir = uniform(p.id, "uSunDir");
        p.sunColour = uniform(p.id, "uSunColour");
        p.fog = uniform(p.id, "uFog");
        p.fogColour = uniform(p.id, "uFogColour");
    }
    return p.id ? &p : nullptr;
}

// Has to come before the meshes: without depth test or depth writes it paints over whatever is
// there and leaves the cleared depth for them. If there is no program, the clear colour remains as
// the background.
void SkyPass::draw(const SceneView& v, const glm::vec3& sunDir, const glm::vec3& sunColour) {
    Program* p = program(lean_);
    if (!p) return;
    const Environment& e = *v.environment;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(p->id);
    glUniformMatrix4fv(p->invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(v.viewProj)));
    glUniform3fv(p->cameraPos, 1, glm::value_ptr(v.eye));
    const glm::vec3 top = rgb(e.skyTop), horizon = rgb(e.skyHorizon);
    glUniform3fv(p->top, 1, glm::value_ptr(top));
    glUniform3fv(p->horizon, 1, glm::value_ptr(horizon));
    glUniform3fv(p->sunDir, 1, glm::value_ptr(sunDir));
    glUniform3fv(p->sunColour, 1, glm::value_ptr(sunColour));
    glUniform4fv(p->fog, 1, glm::value_ptr(v.fog));
    glUniform3fv(p->fogColour, 1, glm::value_ptr(v.fogColour));
    // The geometry must match the program: the lean sky reads grid positions from attribute 0,
    // while the full one gets no attributes at all.
    if (p == &leanSky_) {
        glBindVertexArray(gridVao_);
        glDrawElements(GL_TRIANGLES, gridIndices_, GL_UNSIGNED_INT, nullptr);
    } else {
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
}

// ---- Meshes -------------------------------------------------------------------------------------

namespace {
// How many point lights a lean variant shades, for its index.
constexpr int kLeanPoints[] = {0, 1, 2, 4};
}  // namespace

MeshPass::~MeshPass() {
    if (full_.id) glDeleteProgram(full_.id);
    for (auto& row : leanVariants_)
        for (auto& p : row)
            if (p.id) glDeleteProgram(p.id);
}

// Compiles one program and looks up its uniforms once, so that drawing needs no name lookups. The
// defines tell the lean variants apart. On failure the id stays 0, which the callers read as not
// built.
bool MeshPass::build(Program& p, bool gles, const char* vertex, const char* fragment, const std::string& defines,
                     std::string& error) {
    p.id = gl::buildProgram(gles, vertex, fragment, error, defines);
    if (!p.id) return false;
    const GLuint id = p.id;
    p.viewProj = uniform(id, "uViewProj");
    p.model = uniform(id, "uModel");
    p.normalMat = uniform(id, "uNormalMat");
    p.tilingOffset = uniform(id, "uTilingOffset");
    p.colour = uniform(id, "uColour");
    p.emission = uniform(id, "uEmission");
    p.useTexture = uniform(id, "uUseTexture");
    p.unlit = uniform(id, "uUnlit");
    p.texture = uniform(id, "uTexture");
    p.cameraPos = uniform(id, "uCameraPos");
    p.ambientSky = uniform(id, "uAmbientSky");
    p.ambientGround = uniform(id, "uAmbientGround");
    p.lightCount = uniform(id, "uLightCount");
    p.lightPos = uniform(id, "uLightPos");
    p.lightColour = uniform(id, "uLightColour");
    p.fog = uniform(id, "uFog");
    p.fogColour = uniform(id, "uFogColour");
    p.sunCount = uniform(id, "uSunCount");
    p.sunDir = uniform(id, "uSunDir");
    p.sunColour = uniform(id, "uSunColour");
    p.pointPos = uniform(id, "uPointPos");
    p.pointColour = uniform(id, "uPointColour");
    return true;
}

bool MeshPass::init(bool gles, std::string& error) {
    gles_ = gles;
    // Only what the shading in use needs now; the rest is built when first drawn with.
    if (lean_) {
        // The variant without point lights or texture stands in as the test of whether lean
        // shaders build at all.
        if (leanProgram(0, false)) return true;
        error = "the lean mesh shader could not be built";
        return false;
    }
    return fullProgram(error) != nullptr;
}

// The error is filled only by the call that tries the build. Later calls return null and leave it
// untouched, which lets draw report the failure once instead of for each object.
MeshPass::Program* MeshPass::fullProgram(std::string& error) {
    if (!full_.id && !fullFailed_ &&
        !build(full_, gles_, gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, {}, error))
        fullFailed_ = true;
    return full_.id ? &full_ : nullptr;
}

MeshPass::Program* MeshPass::leanProgram(int pointLights, bool textured) {
    // Picks the smallest variant with room for the point lights: 3 lights step past 0, 1 and 2 to
    // the variant for 4. More than 4 also end there, and uploadLights drops the surplus.
    size_t v = 0;
    while (v + 1 < std::size(kLeanPoints) && kLeanPoints[v] < pointLights) ++v;
    Program& p = leanVariants_[textured ? 1 : 0][v];
    if (!p.id && !leanFailed_) {
        std::string error;
        const std::string defines = "#define POINT_LIGHTS " + std::to_string(kLeanPoints[v]) + "\n#define TEXTURED " +
                                    (textured ? "1" : "0") + "\n";
        if (!build(p, gles_, gl_shaders::kLeanMeshVertex, gl_shaders::kLeanMeshFragment, defines, error)) {
            // Never expected (the full shader built); the full one goes on drawing.
            std::fprintf(stderr, "vollary: the lean mesh shader could not be built: %s\n", error.c_str());
            leanFailed_ = true;
        }
    }
    return p.id ? &p : nullptr;
}

// Reorders the caller's list in place: opaque objects first, near to far, then transparent ones,
// far to near. Returns the number of draws issued, which is lower than the list's length if
// objects had to be skipped for want of a program.
size_t MeshPass::draw(const SceneView& v, const std::vector<Light*>& lights, std::vector<MeshRenderer*>& visible,
                      GpuCache& cache) {
    const Environment& e = *v.environment;
    const glm::vec3 eye = v.eye;
    // The new number makes each program's stamp stale, so `use` sends the per-frame uniforms
    // again.
    ++frames_;
    lightsShaded_ = 0;
    auto firstTransparent =
        std::partition(visible.begin(), visible.end(), [](MeshRenderer* r) { return !r->material.transparent(); });
    // Opaque front to back: what is hidden then fails the depth test before it is shaded, which
    // saves more than grouping by texture would (fill, not state changes, is what costs).
    depthKeys_.clear();
    for (auto it = visible.begin(); it != firstTransparent; ++it) {
        // The nearest point of the box: a long ground block is near though its centre is not.
        const Bounds box = (*it)->worldBounds();
        // Clamping the eye to the box gives its nearest point. An eye at (0, 2, 0) over a box from
        // (-50, -1, -50) to (50, 0, 50) gets (0, 0, 0), so a squared distance of 4; an eye inside
        // the box gets 0.
        const glm::vec3 d = glm::clamp(eye, box.min, box.max) - eye;
        depthKeys_.push_back({glm::dot(d, d), *it});
    }
    // Distances are worked out once and stored, so the comparisons stay cheap. Equal distances
    // fall back to the mesh id, which puts copies of one mesh side by side.
    std::sort(depthKeys_.begin(), depthKeys_.end(), [](const DepthKey& a, const DepthKey& b) {
        if (a.distance2 != b.distance2) return a.distance2 < b.distance2;
        return a.renderer->mesh->id() < b.renderer->mesh->id();
    });
    for (size_t i = 0; i < depthKeys_.size(); ++i) visible[i] = depthKeys_[i].renderer;
    // Blending mixes with what is already drawn, so the farthest goes first. Distance is taken to
    // the object's position here, not to its box.
    std::sort(firstTransparent, visible.end(), [&](MeshRenderer* a, MeshRenderer* b) {
        return glm::length(a->object().position() - eye) > glm::length(b->object().position() - eye);
    });

    const glm::vec3 ambSky = rgb(e.ambientSky) * e.ambientIntensity;
    const glm::vec3 ambGround = rgb(e.ambientGround) * e.ambientIntensity;
    gatherShadedLights(lights, lights_);
    // What every program needs once per frame, set when the frame first uses it.
    Program* current = nullptr;
    // Uniform values stay with their program, so switching back to one already used this frame
    // costs only glUseProgram.
    auto use = [&](Program& p) {
        if (&p == current) return;
        current = &p;
        glUseProgram(p.id);
        if (p.frame == frames_) return;
        p.frame = frames_;
        // No real count equals -1, so the first object of the frame uploads its lights. Without
        // this, equal indices from the last frame would pass as unchanged although the lights
        // behind them may have moved.
        p.uploadedCount = -1;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(v.viewProj));
        glUniform3fv(p.cameraPos, 1, glm::value_ptr(eye));
        glUniform3fv(p.ambientSky, 1, glm::value_ptr(ambSky));
        glUniform3fv(p.ambientGround, 1, glm::value_ptr(ambGround));
        glUniform4fv(p.fog, 1, glm::value_ptr(v.fog));
        glUniform3fv(p.fogColour, 1, glm::value_ptr(v.fogColour));
        glUniform1i(p.texture, 0);
    };
    // Holds indices into lights_. Only the first n entries belong to the current object; the rest
    // may be left from an earlier one.
    LightPick pick{};
    // Each object is shaded with the lights that reach it; neighbours mostly share theirs, so the
    // uniforms change only when the set does.
    auto uploadLights = [&](Program& p, int n) {
        if (n == p.uploadedCount && std::equal(pick.begin(), pick.begin() + n, p.uploaded.begin())) return;
        p.uploaded = pick;
        p.uploadedCount = n;
        glm::vec4 pos[kMaxShadedLights], colour[kMaxShadedLights];
        for (int i = 0; i < n; ++i) {
            pos[i] = lights_[pick[static_cast<size_t>(i)]].position;
            colour[i] = lights_[pick[static_cast<size_t>(i)]].colour;
        }
        if (&p == &full_) {
            glUniform1i(p.lightCount, n);
            if (n > 0) {
                glUniform4fv(p.lightPos, n, glm::value_ptr(pos[0]));
                glUniform4fv(p.lightColour, n, glm::value_ptr(colour[0]));
            }
            return;
        }
        // Lean: the suns go to the vertices, the point lights to the pixels (the variant's count,
        // the unused ones black).
        glm::vec4 sunDir[4], sunColour[4], pointPos[4]{}, pointColour[4];
        int suns = 0, points = 0;
        for (int i = 0; i < 4; ++i) pointColour[i] = glm::vec4(0.f, 0.f, 0.f, 1.f);
        for (int i = 0; i < n; ++i) {
            // A w below 0.5 marks a directional light, anything else a point light. Each kind has
            // four places, and lights beyond those are skipped in the order they were picked.
            if (pos[i].w < 0.5f) {
                if (suns < 4) {
                    sunDir[suns] = pos[i];
                    sunColour[suns++] = colour[i];
                }
            } else if (points < 4) {
                pointPos[points] = pos[i];
                pointColour[points++] = colour[i];
            }
        }
        glUniform1i(p.sunCount, suns);
        if (suns > 0) {
            glUniform4fv(p.sunDir, suns, glm::value_ptr(sunDir[0]));
            glUniform4fv(p.sunColour, suns, glm::value_ptr(sunColour[0]));
        }
        // The location is -1 in a variant that uses no point lights. Four entries are sent
        // whatever the variant's count, as GL ignores those past the end of a uniform array.
        if (p.pointPos >= 0) {
            glUniform4fv(p.pointPos, 4, glm::value_ptr(pointPos[0]));
            glUniform4fv(p.pointColour, 4, glm::value_ptr(pointColour[0]));
        }
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CW);  // the left-handed view mirrors the winding
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    size_t drawCalls = 0;
    // These three remember the last state set, to avoid repeated GL calls. Blending is taken to be
    // off on entry, and -1 matches neither cull state, so the first object sets it.
    bool blending = false;
    GLuint boundTexture = 0;
    int cullState = -1;
    for (auto it = visible.begin(); it != visible.end(); ++it) {
        MeshRenderer* r = *it;
        const bool transparent = it >= firstTransparent;
        // Flips at most once, because the transparent objects sit together at the end. They are
        // still tested against the opaque depth, but write none, so they cannot hide one another.
        if (transparent != blending) {
            blending = transparent;
            if (blending) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
        }
        // The back faces of a closed mesh are never seen from outside and can be culled; an open
        // one is drawn from both sides.
        if (int want = r->mesh->closed ? 1 : 0; want != cullState) {
            cullState = want;
            if (want) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
        }
        GpuMesh& g = cache.upload(r->mesh);
        const Material& mat = r->material;
        // Fills pick with the lights that touch the object's box and returns how many. Unlit
        // materials take none, so in lean mode they get a variant without point lights.
        const int n = mat.unlit ? 0 : lightsReaching(lights_, r->worldBounds(), pick);
        lightsShaded_ += static_cast<size_t>(n);
        Program* p = nullptr;
        if (lean_) {
            int points = 0;
            // Only point lights count towards the variant, since suns travel in their own
            // uniforms. Two suns and three point lights ask for 3 and get the variant for 4.
            for (int i = 0; i < n; ++i) points += lights_[pick[static_cast<size_t>(i)]].position.w >= 0.5f ? 1 : 0;
            p = leanProgram(points, mat.texture != nullptr);
        }
        // Reached with full shading, and also in lean mode when the variant could not be built.
        if (!p) {
            std::string error;
            p = fullProgram(error);
            if (!p) {
                if (!error.empty()) std::fprintf(stderr, "vollary: the mesh shader could not be built: %s\n", error.c_str());
                continue;
            }
        }
        // The order matters: glUniform writes to the program in use, and `use` may reset the count
        // that uploadLights compares with.
        use(*p);
        uploadLights(*p, n);
        glm::mat4 model = r->object().worldMatrix();
        if (v.drawOffset)
            if (const glm::vec3 off = (*v.drawOffset)(r->object()); off != glm::vec3(0.f))
                model = glm::translate(glm::mat4(1.f), off) * model;
        // The inverse transpose keeps normals perpendicular under uneven scale: a scale of (2, 1,
        // 1) multiplies them by (0.5, 1, 1). Taking the 3x3 part drops the translation, which must
        // not affect directions.
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(p->normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        const glm::vec4 to{mat.tiling, mat.offset};
        glUniform4fv(p->tilingOffset, 1, glm::value_ptr(to));
        glUniform4fv(p->colour, 1, glm::value_ptr(mat.colour));
        const glm::vec3 em = rgb(mat.emission);
        glUniform3fv(p->emission, 1, glm::value_ptr(em));
        glUniform1i(p->unlit, mat.unlit ? 1 : 0);
        if (mat.texture) {
            const GLuint t = cache.texture(mat.texture);
            if (t != boundTexture) {
                glBindTexture(GL_TEXTURE_2D, t);
                boundTexture = t;
            }
            glUniform1i(p->useTexture, 1);
        } else {
            glUniform1i(p->useTexture, 0);
        }
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
    }
    // Culling is switched off for whatever is drawn next. Blending and the depth mask may stay as
    // the transparent objects left them; drawView resets both after the particles.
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

// Sets up only buffers and layout, so it cannot report a failure; the shader is built in draw.
bool ParticlePass::init(bool gles, std::string& error) {
    (void)error;
    gles_ = gles;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Nine floats per vertex, 36 bytes: position at byte 0, corner at 12 and colour at 20. draw
    // has to append them in this same order.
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
    // The rows of the view matrix's rotation are the camera's axes in world space. glm indexes the
    // column first, so the fixed second index walks along a row.
    const glm::vec3 camRight = glm::vec3(v.view[0][0], v.view[1][0], v.view[2][0]);
    const glm::vec3 camUp = glm::vec3(v.view[0][1], v.view[1][1], v.view[2][1]);
    size_t count = 0;
    for (auto* ps : systems)
        for (const Particle& p : ps->particles()) {
            // Corners run from -1 to 1, so half the size is the right reach: a particle of size 2
            // extends 1 to each side of its centre.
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
    // Built when there is first something to draw: many scenes have no particles.
    if (!program_ && !failed_) {
        std::string error;
        program_ = gl::buildProgram(gles_, gl_shaders::kParticleVertex, gl_shaders::kParticleFragment, error);
        if (!program_) {
            std::fprintf(stderr, "vollary: the particle shader could not be built: %s\n", error.c_str());
            failed_ = true;
            return 0;
        }
        viewProj_ = uniform(program_, "uViewProj");
        cameraPos_ = uniform(program_, "uCameraPos");
        fog_ = uniform(program_, "uFog");
        fogColour_ = uniform(program_, "uFogColour");
    }
    if (!program_) return 0;
    // Bound before the index buffer, because that binding is stored in the vertex array.
    glBindVertexArray(vao_);
    if (count > capacity_) {
        // At least doubling keeps rebuilds rare: from 100, a need for 120 grows to 200 and a need
        // for 500 to 500. The indices depend only on the quad's number, so they are uploaded again
        // only when the capacity grows.
        capacity_ = std::max(count, capacity_ * 2);
        std::vector<uint32_t> idx;
        idx.reserve(capacity_ * 6);
        for (uint32_t q = 0; q < capacity_; ++q) {
            // Four vertices per quad, so quad 2 starts at 8 and becomes triangles 8, 9, 10 and 8,
            // 10, 11.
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
    // Particles stay hidden behind opaque objects through the depth test left on by the mesh pass,
    // but write no depth themselves, so their order cannot cut holes into one another.
    glDepthMask(GL_FALSE);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    return count;
}

}  // namespace vollary
