#include "engine/render/gl_renderer.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/gl_canvas.h"
#include "engine/render/gl_util.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace vollary {
namespace {

constexpr int kMaxLights = 8;

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColour;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec4 uTilingOffset;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColour;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv * uTilingOffset.xy + uTilingOffset.zw;
    vColour = aColour;
    gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColour;
uniform vec4 uColour;
uniform vec3 uEmission;
uniform int uUseTexture;
uniform int uUnlit;
uniform sampler2D uTexture;
uniform vec3 uCameraPos;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uLightCount;
uniform vec4 uLightPos[8];     // w = 0: direction toward the light; w = 1: position
uniform vec4 uLightColour[8];  // rgb already scaled by intensity; a = range
uniform vec4 uFog;             // start, end, on, unused
uniform vec3 uFogColour;
out vec4 fragColour;
void main() {
    vec4 base = uColour * vColour;
    if (uUseTexture != 0) base *= texture(uTexture, vUv);
    vec3 colour;
    if (uUnlit != 0) {
        colour = base.rgb + uEmission;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(uCameraPos - vWorldPos);
        // Hemisphere ambient: sky from above, ground from below.
        vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        for (int i = 0; i < 8; ++i) {
            if (i >= uLightCount) break;
            vec3 l;
            float att = 1.0;
            if (uLightPos[i].w < 0.5) {
                l = uLightPos[i].xyz;
            } else {
                vec3 d = uLightPos[i].xyz - vWorldPos;
                float dist = max(length(d), 1e-4);
                l = d / dist;
                float x = clamp(dist / max(uLightColour[i].a, 1e-4), 0.0, 1.0);
                att = (1.0 - x * x) * (1.0 - x * x);
            }
            float ndl = dot(n, l);
            // Half-Lambert keeps the dark side soft instead of black.
            float wrap = ndl * 0.5 + 0.5;
            wrap *= wrap;
            vec3 h = normalize(l + v);
            float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.15 * step(0.0, ndl);
            light += uLightColour[i].rgb * (wrap + specular) * att;
        }
        float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
        light += uAmbientSky * rim * 0.3;
        colour = base.rgb * light;
        // A soft filmic curve on the brightest channel: bright light rolls off instead of clipping
        // to flat colour, and the hue stays put.
        float peak = max(max(colour.r, colour.g), max(colour.b, 1e-5));
        float toned = clamp((peak * (2.51 * peak + 0.03)) / (peak * (2.43 * peak + 0.59) + 0.14), 0.0, 1.0);
        colour *= toned / peak;
        colour += uEmission;
    }
    float dist = length(vWorldPos - uCameraPos);
    float f = smoothstep(uFog.x, uFog.y, dist) * uFog.z;
    colour = mix(colour, uFogColour, f);
    fragColour = vec4(min(colour, vec3(1.0)), base.a);
}
)";

const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    // One triangle over the whole screen, made from the vertex index.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColour;
uniform vec4 uFog;
uniform vec3 uFogColour;
out vec4 fragColour;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float h = dir.y;
    vec3 colour = mix(uHorizon, uTop, smoothstep(0.0, 0.65, h));
    // Below the horizon a slightly deeper tone, so the world does not float in white.
    colour = mix(colour, uHorizon * 0.88, smoothstep(0.0, -0.5, h));
    float sun = max(dot(dir, uSunDir), 0.0);
    colour += uSunColour * (pow(sun, 256.0) * 0.6 + pow(sun, 12.0) * 0.12);
    // Meet the fog at the horizon.
    colour = mix(colour, uFogColour, uFog.z * (1.0 - smoothstep(0.0, 0.3, abs(h))) * 0.8);
    // A touch of noise breaks up banding in the gradient.
    float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    colour += (noise - 0.5) / 255.0;
    fragColour = vec4(colour, 1.0);
}
)";

const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColour;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColour;
out vec3 vWorldPos;
void main() {
    vCorner = aCorner;
    vColour = aColour;
    vWorldPos = aPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColour;
in vec3 vWorldPos;
uniform vec3 uCameraPos;
uniform vec4 uFog;
uniform vec3 uFogColour;
out vec4 fragColour;
void main() {
    float r = length(vCorner);
    float a = smoothstep(1.0, 0.15, r);
    float f = smoothstep(uFog.x, uFog.y, length(vWorldPos - uCameraPos)) * uFog.z;
    fragColour = vec4(mix(vColour.rgb, uFogColour, f), vColour.a * a);
}
)";

struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, model, normalMat, tilingOffset, colour, emission, useTexture, unlit, texture, cameraPos, ambientSky,
        ambientGround, lightCount, lightPos, lightColour, fog, fogColour;
};

struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    uint64_t revision = 0;
};

struct GpuTexture {
    std::weak_ptr<Texture> owner;
    GLuint id = 0;
    uint64_t revision = 0;
};

glm::vec3 rgb(const Colour& c) { return {c.r, c.g, c.b}; }

}  // namespace

struct GlRenderer::Impl {
    bool gles = false;
    MeshProgram mesh;
    GLuint skyProgram = 0, skyVao = 0;
    GLint skyInvViewProj, skyCameraPos, skyTop, skyHorizon, skySunDir, skySunColour, skyFog, skyFogColour;
    GLuint particleProgram = 0, particleVao = 0, particleVbo = 0, particleIbo = 0;
    GLint pViewProj, pCameraPos, pFog, pFogColour;
    size_t particleCapacity = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    uint64_t frames = 0;
    std::vector<MeshRenderer*> visible;
    std::vector<Light*> lights;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<float> particleData;

    ~Impl() {
        for (auto& [id, m] : meshes) release(m);
        for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
        if (mesh.id) glDeleteProgram(mesh.id);
        if (skyProgram) glDeleteProgram(skyProgram);
        if (particleProgram) glDeleteProgram(particleProgram);
        if (skyVao) glDeleteVertexArrays(1, &skyVao);
        if (particleVao) glDeleteVertexArrays(1, &particleVao);
        if (particleVbo) glDeleteBuffers(1, &particleVbo);
        if (particleIbo) glDeleteBuffers(1, &particleIbo);
    }

    static void release(GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m.vao = m.vbo = m.ibo = 0;
    }

    GpuMesh& upload(const MeshHandle& src) {
        GpuMesh& g = meshes[src->id()];
        if (g.vao && g.revision == src->revision()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.owner = src;
        g.revision = src->revision();
        const Mesh& m = *src;
        std::vector<float> data;
        data.reserve(m.positions.size() * 12);
        for (size_t i = 0; i < m.positions.size(); ++i) {
            const glm::vec3 p = m.positions[i];
            const glm::vec3 n = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
            const glm::vec2 uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0);
            const glm::vec4 c = i < m.colours.size() ? m.colours[i] : glm::vec4(1);
            data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
        }
        std::vector<uint32_t> indices;
        indices.reserve(m.indices.size());
        for (uint32_t i : m.indices)
            if (i < m.positions.size()) indices.push_back(i);
        indices.resize(indices.size() / 3 * 3);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = 12 * sizeof(float);
        auto attr = [&](GLuint loc, GLint n, size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset * sizeof(float)));
        };
        attr(0, 3, 0);
        attr(1, 3, 3);
        attr(2, 2, 6);
        attr(3, 4, 8);
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(indices.size());
        return g;
    }

    GLuint texture(const TextureHandle& src) {
        GpuTexture& t = textures[src->id()];
        if (t.id && t.revision == src->revision()) return t.id;
        if (!t.id) glGenTextures(1, &t.id);
        t.owner = src;
        t.revision = src->revision();
        glBindTexture(GL_TEXTURE_2D, t.id);
        const bool ok = src->width > 0 && src->height > 0 &&
                        src->rgba.size() >= static_cast<size_t>(src->width) * static_cast<size_t>(src->height) * 4;
        const uint8_t white[4] = {255, 255, 255, 255};
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ok ? src->width : 1, ok ? src->height : 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     ok ? src->rgba.data() : white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (src->smooth) {
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        return t.id;
    }

    // Drops GPU copies of meshes and textures nobody holds any more.
    void sweep() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired()) { release(it->second); it = meshes.erase(it); }
            else ++it;
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired()) { glDeleteTextures(1, &it->second.id); it = textures.erase(it); }
            else ++it;
        }
    }
};

GlRenderer::GlRenderer(World& world)
    : world_(world), registry_(world), impl_(std::make_unique<Impl>()), canvas_(std::make_unique<Canvas2D>()) {}

GlRenderer::~GlRenderer() = default;

bool GlRenderer::init(bool gles, std::string& error) {
    Impl& I = *impl_;
    I.gles = gles;
    MeshProgram& m = I.mesh;
    m.id = gl::buildProgram(gles, kMeshVertex, kMeshFragment, error);
    if (!m.id) return false;
    auto u = [&](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    m.viewProj = u(m.id, "uViewProj");
    m.model = u(m.id, "uModel");
    m.normalMat = u(m.id, "uNormalMat");
    m.tilingOffset = u(m.id, "uTilingOffset");
    m.colour = u(m.id, "uColour");
    m.emission = u(m.id, "uEmission");
    m.useTexture = u(m.id, "uUseTexture");
    m.unlit = u(m.id, "uUnlit");
    m.texture = u(m.id, "uTexture");
    m.cameraPos = u(m.id, "uCameraPos");
    m.ambientSky = u(m.id, "uAmbientSky");
    m.ambientGround = u(m.id, "uAmbientGround");
    m.lightCount = u(m.id, "uLightCount");
    m.lightPos = u(m.id, "uLightPos");
    m.lightColour = u(m.id, "uLightColour");
    m.fog = u(m.id, "uFog");
    m.fogColour = u(m.id, "uFogColour");

    I.skyProgram = gl::buildProgram(gles, kSkyVertex, kSkyFragment, error);
    if (!I.skyProgram) return false;
    I.skyInvViewProj = u(I.skyProgram, "uInvViewProj");
    I.skyCameraPos = u(I.skyProgram, "uCameraPos");
    I.skyTop = u(I.skyProgram, "uTop");
    I.skyHorizon = u(I.skyProgram, "uHorizon");
    I.skySunDir = u(I.skyProgram, "uSunDir");
    I.skySunColour = u(I.skyProgram, "uSunColour");
    I.skyFog = u(I.skyProgram, "uFog");
    I.skyFogColour = u(I.skyProgram, "uFogColour");
    glGenVertexArrays(1, &I.skyVao);

    I.particleProgram = gl::buildProgram(gles, kParticleVertex, kParticleFragment, error);
    if (!I.particleProgram) return false;
    I.pViewProj = u(I.particleProgram, "uViewProj");
    I.pCameraPos = u(I.particleProgram, "uCameraPos");
    I.pFog = u(I.particleProgram, "uFog");
    I.pFogColour = u(I.particleProgram, "uFogColour");
    glGenVertexArrays(1, &I.particleVao);
    glGenBuffers(1, &I.particleVbo);
    glGenBuffers(1, &I.particleIbo);
    glBindVertexArray(I.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, I.particleVbo);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    return canvas_->init(gles, error);
}

void GlRenderer::renderScene(int width, int height, double time) {
    (void)time;
    Impl& I = *impl_;
    stats_ = {};
    width = std::max(width, 1);
    height = std::max(height, 1);
    glViewport(0, 0, width, height);

    Camera* cam = registry_.mainCamera();
    Environment* env = registry_.environment();
    const Colour background = cam ? cam->backgroundColour : Colour(0.55f, 0.72f, 0.88f, 1.f);
    // Without an environment the camera's background colour sets a gentle gradient and the ambient.
    Environment fallback;
    if (!env) {
        fallback.skyTop = background * 0.85f;
        fallback.skyHorizon = glm::mix(background, Colour(1.f), 0.35f);
        fallback.ambientSky = glm::mix(background, Colour(1.f), 0.3f) * 0.7f;
        fallback.ambientGround = background * 0.35f;
        fallback.fog = false;
        fallback.fogColour = fallback.skyHorizon;
    }
    const Environment& e = env ? *env : fallback;

    glClearColor(background.r, background.g, background.b, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) return;

    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Nothing is visible past the end of the fog, so the frustum (and the culling) stops there.
    Camera clipped;
    clipped.fieldOfView = cam->fieldOfView;
    clipped.nearClip = cam->nearClip;
    clipped.farClip = e.fog ? std::min(cam->farClip, std::max(e.fogEnd * 1.02f, cam->nearClip * 2.f)) : cam->farClip;
    const glm::mat4 view = cam->viewMatrix();
    const glm::mat4 proj = clipped.projectionMatrix(aspect);
    const glm::mat4 viewProj = proj * view;
    const glm::vec3 eye = cam->object().position();
    const glm::vec4 fog{e.fogStart, std::max(e.fogEnd, e.fogStart + 1e-3f), e.fog ? 1.f : 0.f, 0.f};
    const glm::vec3 fogColour = rgb(e.fogColour);

    I.lights.clear();
    registry_.activeLights(I.lights);
    // The brightest directional light is the sun in the sky.
    glm::vec3 sunDir{0.f, 1.f, 0.f}, sunColour{0.f};
    float best = 0;
    for (auto* l : I.lights)
        if (l->type == LightType::Directional && l->intensity > best) {
            best = l->intensity;
            sunDir = -glm::normalize(l->object().forward());
            sunColour = rgb(l->colour) * std::min(l->intensity, 1.5f);
        }

    // Sky.
    if (e.sky) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glUseProgram(I.skyProgram);
        glUniformMatrix4fv(I.skyInvViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
        glUniform3fv(I.skyCameraPos, 1, glm::value_ptr(eye));
        const glm::vec3 top = rgb(e.skyTop), horizon = rgb(e.skyHorizon);
        glUniform3fv(I.skyTop, 1, glm::value_ptr(top));
        glUniform3fv(I.skyHorizon, 1, glm::value_ptr(horizon));
        glUniform3fv(I.skySunDir, 1, glm::value_ptr(sunDir));
        glUniform3fv(I.skySunColour, 1, glm::value_ptr(sunColour));
        glUniform4fv(I.skyFog, 1, glm::value_ptr(fog));
        glUniform3fv(I.skyFogColour, 1, glm::value_ptr(fogColour));
        glBindVertexArray(I.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
    }

    // Meshes: opaque first, grouped by texture and mesh; then transparent ones back to front.
    I.visible.clear();
    registry_.collectVisible(Frustum::fromViewProjection(viewProj), I.visible);
    stats_.visible = I.visible.size();
    auto firstTransparent = std::partition(I.visible.begin(), I.visible.end(),
                                           [](MeshRenderer* r) { return !r->material.transparent(); });
    std::sort(I.visible.begin(), firstTransparent, [](MeshRenderer* a, MeshRenderer* b) {
        const uint64_t ta = a->material.texture ? a->material.texture->id() : 0;
        const uint64_t tb = b->material.texture ? b->material.texture->id() : 0;
        if (ta != tb) return ta < tb;
        return a->mesh->id() < b->mesh->id();
    });
    std::sort(firstTransparent, I.visible.end(), [&](MeshRenderer* a, MeshRenderer* b) {
        return glm::length(a->object().position() - eye) > glm::length(b->object().position() - eye);
    });

    const MeshProgram& m = I.mesh;
    glUseProgram(m.id);
    glUniformMatrix4fv(m.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(m.cameraPos, 1, glm::value_ptr(eye));
    const glm::vec3 ambSky = rgb(e.ambientSky) * e.ambientIntensity;
    const glm::vec3 ambGround = rgb(e.ambientGround) * e.ambientIntensity;
    glUniform3fv(m.ambientSky, 1, glm::value_ptr(ambSky));
    glUniform3fv(m.ambientGround, 1, glm::value_ptr(ambGround));
    glUniform4fv(m.fog, 1, glm::value_ptr(fog));
    glUniform3fv(m.fogColour, 1, glm::value_ptr(fogColour));
    glUniform1i(m.texture, 0);
    glm::vec4 lightPos[kMaxLights], lightColour[kMaxLights];
    int lightCount = 0;
    for (auto* l : I.lights) {
        if (lightCount == kMaxLights) break;
        if (l->intensity <= 0.f) continue;
        if (l->type == LightType::Directional)
            lightPos[lightCount] = glm::vec4(-glm::normalize(l->object().forward()), 0.f);
        else
            lightPos[lightCount] = glm::vec4(l->object().position(), 1.f);
        lightColour[lightCount] = glm::vec4(rgb(l->colour) * l->intensity, std::max(l->range, 1e-3f));
        ++lightCount;
    }
    glUniform1i(m.lightCount, lightCount);
    if (lightCount > 0) {
        glUniform4fv(m.lightPos, lightCount, glm::value_ptr(lightPos[0]));
        glUniform4fv(m.lightColour, lightCount, glm::value_ptr(lightColour[0]));
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CW);  // the left-handed view mirrors the winding
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    bool blending = false;
    GLuint boundTexture = 0;
    int cullState = -1;
    for (auto it = I.visible.begin(); it != I.visible.end(); ++it) {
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
        GpuMesh& g = I.upload(r->mesh);
        const Material& mat = r->material;
        const glm::mat4& model = r->object().worldMatrix();
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(m.model, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(m.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        const glm::vec4 to{mat.tiling, mat.offset};
        glUniform4fv(m.tilingOffset, 1, glm::value_ptr(to));
        glUniform4fv(m.colour, 1, glm::value_ptr(mat.colour));
        const glm::vec3 em = rgb(mat.emission);
        glUniform3fv(m.emission, 1, glm::value_ptr(em));
        glUniform1i(m.unlit, mat.unlit ? 1 : 0);
        if (mat.texture) {
            const GLuint t = I.texture(mat.texture);
            if (t != boundTexture) { glBindTexture(GL_TEXTURE_2D, t); boundTexture = t; }
            glUniform1i(m.useTexture, 1);
        } else {
            glUniform1i(m.useTexture, 0);
        }
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
    }
    glDisable(GL_CULL_FACE);

    // Particles: camera-facing quads, sorted by nothing (soft and small, they blend well enough).
    I.particleSystems.clear();
    registry_.activeParticleSystems(I.particleSystems);
    I.particleData.clear();
    const glm::vec3 camRight = glm::vec3(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 camUp = glm::vec3(view[0][1], view[1][1], view[2][1]);
    size_t count = 0;
    for (auto* ps : I.particleSystems)
        for (const Particle& p : ps->particles()) {
            const float h = p.size * 0.5f;
            const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                const glm::vec3 pos = p.position + (camRight * c.x + camUp * c.y) * h;
                I.particleData.insert(I.particleData.end(),
                                      {pos.x, pos.y, pos.z, c.x, c.y, p.colour.r, p.colour.g, p.colour.b, p.colour.a});
            }
            ++count;
        }
    stats_.particles = count;
    if (count > 0) {
        glBindVertexArray(I.particleVao);
        if (count > I.particleCapacity) {
            I.particleCapacity = std::max(count, I.particleCapacity * 2);
            std::vector<uint32_t> idx;
            idx.reserve(I.particleCapacity * 6);
            for (uint32_t q = 0; q < I.particleCapacity; ++q) {
                const uint32_t b = q * 4;
                idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.particleIbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                         GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, I.particleVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.particleData.size() * sizeof(float)),
                     I.particleData.data(), GL_STREAM_DRAW);
        glUseProgram(I.particleProgram);
        glUniformMatrix4fv(I.pViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(I.pCameraPos, 1, glm::value_ptr(eye));
        glUniform4fv(I.pFog, 1, glm::value_ptr(fog));
        glUniform3fv(I.pFogColour, 1, glm::value_ptr(fogColour));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (++I.frames % 600 == 0) I.sweep();
}

void GlRenderer::flush2D(int width, int height) { canvas_->flush(width, height); }

std::vector<uint8_t> GlRenderer::readPixels(int width, int height) const {
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> line(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
        std::copy(a, a + row, line.begin());
        std::copy(b, b + row, a);
        std::copy(line.begin(), line.end(), b);
    }
    return px;
}

}  // namespace vollary
