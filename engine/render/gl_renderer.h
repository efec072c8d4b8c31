#pragma once
// The OpenGL backend: draws a world's sky, meshes, particles and fog, then the 2D layer on top.
// Written to the part of OpenGL 3.3 core that OpenGL ES 3.0 also has, so the same code serves a
// browser build. Needs a current context; create it after the window, destroy it before.
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/frame_quality.h"
#include "engine/render/render_registry.h"

namespace vollary {

class Canvas2D;

class GlRenderer {
public:
    explicit GlRenderer(World& world);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders; false with a reason when the context cannot run them.
    bool init(bool gles, std::string& error);
    // Draws the 3D view into the current framebuffer of `width` x `height` pixels.
    void renderScene(int width, int height, double time);
    // Where the picture moves an object off its place (PhysicsWorld::drawOffset); unset, nowhere.
    void setDrawOffsets(std::function<glm::vec3(const SceneObject&)> offset);
    // Multisamples of the 3D view, drawn into a buffer of its own and resolved into the framebuffer;
    // 0 (the default) draws straight into the framebuffer.
    void setSceneSamples(int samples);
    // Lean shading for renderers that pay for every pixel (see gl_shaders.h); off by default.
    void setLeanShading(bool lean);
    // The detail of a quality level: its multisamples and its shading (the scale is the caller's).
    void setDetail(const DrawDetail& d) {
        setSceneSamples(d.samples);
        setLeanShading(d.lean);
    }
    // The GL renderer string of the current context.
    static std::string rendererName();
    // The 2D layer, drawn in pixels from the top-left; fill it between renderScene and flush2D.
    Canvas2D& canvas() { return *canvas_; }
    void flush2D(int width, int height);

    // RGBA, rows top-down, of the current read framebuffer.
    std::vector<uint8_t> readPixels(int width, int height) const;

    RenderRegistry& registry() { return registry_; }
    struct Stats {
        size_t drawCalls = 0;
        size_t visible = 0;
        size_t particles = 0;
        size_t lightsShaded = 0;  // lights per object, summed over the objects drawn
    };
    const Stats& stats() const { return stats_; }

private:
    void drawView(int width, int height);

    struct Impl;
    RenderRegistry registry_;
    std::function<glm::vec3(const SceneObject&)> drawOffset_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Canvas2D> canvas_;
    Stats stats_;
};

}  // namespace vollary
