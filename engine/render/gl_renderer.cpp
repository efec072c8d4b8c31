/*
 * Draws one frame of a world. renderScene picks the target, and drawView clears it, then draws the
 * sky if wanted, the meshes and the particles in that order. Camera and environment are condensed
 * into one SceneView that the three passes share, while the registry refills the lists of lights,
 * visible meshes and particle systems. init comes before the first frame, and flush2D after
 * renderScene, so that the 2D layer lands on top.
 */
#include "engine/render/gl_renderer.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/gl_canvas.h"
#include "engine/render/gl_gpu_cache.h"
#include "engine/render/gl_scene_passes.h"
#include "engine/render/gl_scene_target.h"
#include "engine/render/gl_util.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace vollary {

// The three lists at the end are scratch space: drawView clears and refills them, so their memory
// is reused from frame to frame.
struct GlRenderer::Impl {
    bool gles = false;
    GpuCache cache;
    SceneTarget target;
    int samples = 0;
    SkyPass sky;
    MeshPass meshes;
    ParticlePass particles;
    uint64_t frames = 0;
    std::vector<MeshRenderer*> visible;
    std::vector<Light*> lights;
    std::vector<ParticleSystem*> particleSystems;
};

namespace {

// Without an environment the camera's background colour sets a gentle gradient and the ambient.
void setFallback(Environment& fallback, const Colour& background) {
    fallback.skyTop = background * 0.85f;
    fallback.skyHorizon = glm::mix(background, Colour(1.f), 0.35f);
    fallback.ambientSky = glm::mix(background, Colour(1.f), 0.3f) * 0.7f;
    fallback.ambientGround = background * 0.35f;
    fallback.fog = false;
    fallback.fogColour = fallback.skyHorizon;
}

// The view keeps a pointer to e, so the environment has to outlive it.
SceneView viewOf(const Camera& cam, const Environment& e, int width, int height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Nothing is visible past the end of the fog, so the frustum (and the culling) stops there.
    Camera clipped;
    clipped.fieldOfView = cam.fieldOfView;
    clipped.nearClip = cam.nearClip;
    // With fog ending at 100, a near clip of 0.1 and a far clip of 1000, the far plane moves in to
    // 102. Twice the near clip is the lower bound, so very close fog cannot push the far plane
    // onto the near one.
    clipped.farClip = e.fog ? std::min(cam.farClip, std::max(e.fogEnd * 1.02f, cam.nearClip * 2.f)) : cam.farClip;
    SceneView v;
    v.view = cam.viewMatrix();
    v.viewProj = clipped.projectionMatrix(aspect) * v.view;
    v.eye = cam.object().position();
    // Start and end are held apart, so fog from 10 to 10 becomes 10 to 10.001 and its range is not
    // zero. The third value switches fog on or off.
    v.fog = {e.fogStart, std::max(e.fogEnd, e.fogStart + 1e-3f), e.fog ? 1.f : 0.f, 0.f};
    v.fogColour = rgb(e.fogColour);
    v.environment = &e;
    return v;
}

}  // namespace

GlRenderer::GlRenderer(World& world)
    : registry_(world),
      impl_(std::make_unique<Impl>()),
      canvas_(std::make_unique<Canvas2D>()) {}

// Defined here because the unique_ptr members need the complete Impl and Canvas2D to delete them.
GlRenderer::~GlRenderer() = default;

// Stops at the first part that fails. The sky and mesh passes build the shader for the shading set
// at this moment, so setLeanShading beforehand decides which one is compiled up front.
bool GlRenderer::init(bool gles, std::string& error) {
    Impl& I = *impl_;
    I.gles = gles;
    if (!I.meshes.init(gles, error)) return false;
    if (!I.sky.init(gles, error)) return false;
    if (!I.particles.init(gles, error)) return false;
    return canvas_->init(gles, error);
}

void GlRenderer::setSceneSamples(int samples) { impl_->samples = samples; }
void GlRenderer::setLeanShading(bool lean) {
    impl_->meshes.setLean(lean);
    impl_->sky.setLean(lean);
}

std::string GlRenderer::rendererName() {
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}

void GlRenderer::renderScene(int width, int height, double time) {
    (void)time;
    Impl& I = *impl_;
    stats_ = {};
    // A minimized window can report a size of 0, which would make the aspect ratio divide by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const bool offscreen = I.target.begin(width, height, I.samples);
    if (!offscreen) glViewport(0, 0, width, height);
    drawView(width, height);
    if (offscreen) I.target.finish(width, height);
}

void GlRenderer::setDrawOffsets(std::function<glm::vec3(const SceneObject&)> offset) {
    drawOffset_ = std::move(offset);
}

void GlRenderer::drawView(int width, int height) {
    Impl& I = *impl_;

    Camera* cam = registry_.mainCamera();
    Environment* env = registry_.environment();
    const Colour background = cam ? cam->backgroundColour : Colour(0.55f, 0.72f, 0.88f, 1.f);
    Environment fallback;
    // The fallback lives on this stack frame because the view points at it until the last pass is
    // done.
    if (!env) setFallback(fallback, background);
    const Environment& e = env ? *env : fallback;

    glClearColor(background.r, background.g, background.b, 1.f);
    // glClear obeys the depth mask, so with writes still off the old depth would survive the
    // clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) return;
    SceneView view = viewOf(*cam, e, width, height);
    if (drawOffset_) view.drawOffset = &drawOffset_;

    I.lights.clear();
    registry_.activeLights(I.lights);
    if (e.sky) {
        // The brightest directional light is the sun in the sky.
        glm::vec3 sunDir{0.f, 1.f, 0.f}, sunColour{0.f};
        // Starting at 0 leaves out lights without intensity, and on a tie the first light wins.
        // With no directional light the sun colour stays black.
        float best = 0;
        for (auto* l : I.lights)
            if (l->type == LightType::Directional && l->intensity > best) {
                best = l->intensity;
                sunDir = -glm::normalize(l->object().forward());
                sunColour = rgb(l->colour) * std::min(l->intensity, 1.5f);
            }
        I.sky.draw(view, sunDir, sunColour);
        ++stats_.drawCalls;
    }

    I.visible.clear();
    registry_.collectVisible(Frustum::fromViewProjection(view.viewProj), I.visible);
    stats_.visible = I.visible.size();
    stats_.drawCalls += I.meshes.draw(view, I.lights, I.visible, I.cache);
    stats_.lightsShaded = I.meshes.lightsShaded();

    I.particleSystems.clear();
    registry_.activeParticleSystems(I.particleSystems);
    stats_.particles = I.particles.draw(view, I.particleSystems, stats_.drawCalls);

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Counts only frames that had a camera; at 60 frames a second the sweep comes about every ten
    // seconds.
    if (++I.frames % 600 == 0) I.cache.sweep();
}

void GlRenderer::flush2D(int width, int height) { canvas_->flush(width, height); }

std::vector<uint8_t> GlRenderer::readPixels(int width, int height) const {
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> line(row);
    // Swaps rows from the outside in. With 5 rows, 0 trades with 4 and 1 with 3, and the middle
    // row stays where it is.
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
