#pragma once
// The passes of the OpenGL backend's 3D view, in drawing order: the sky, the meshes (opaque, then
// transparent back to front) and the particles. Each owns its program and its uniforms; the
// renderer sets up the view once per frame and hands it to them.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/environment.h"
#include "engine/render/gl_gpu_cache.h"
#include "engine/render/light_selection.h"

namespace vollary {

class Light;
class MeshRenderer;
class ParticleSystem;
class SceneObject;

// What every pass needs of the frame's view.
struct SceneView {
    glm::mat4 view{1.f}, viewProj{1.f};
    glm::vec3 eye{0.f};
    glm::vec4 fog{0.f};  // start, end, on, unused
    glm::vec3 fogColour{0.f};
    const Environment* environment = nullptr;
    // Where the picture moves an object (a body drawn between its physics steps); none: nowhere.
    const std::function<glm::vec3(const SceneObject&)>* drawOffset = nullptr;
};

inline glm::vec3 rgb(const Colour& c) { return {c.r, c.g, c.b}; }

class SkyPass {
public:
    ~SkyPass();
    bool init(bool gles, std::string& error);
    // The lean sky: the same colours made per vertex of a grid over the screen.
    void setLean(bool lean) { lean_ = lean; }
    // The gradient with the sun; one draw call.
    void draw(const SceneView& v, const glm::vec3& sunDir, const glm::vec3& sunColour);

private:
    struct Program {
        GLuint id = 0;
        GLint invViewProj = -1, cameraPos = -1, top = -1, horizon = -1, sunDir = -1, sunColour = -1, fog = -1,
              fogColour = -1;
    };
    Program* program(bool lean);

    bool gles_ = false, lean_ = false, failed_ = false;
    Program full_, leanSky_;
    GLuint vao_ = 0, gridVao_ = 0, gridVbo_ = 0, gridIbo_ = 0;
    GLsizei gridIndices_ = 0;
};

class MeshPass {
public:
    ~MeshPass();
    bool init(bool gles, std::string& error);
    // Lean shading (see gl_shaders.h) for renderers that pay for every pixel. Each program (the full
    // one, the lean variants) is built on first use, once.
    void setLean(bool lean) { lean_ = lean; }
    // Sorts `visible` (opaque front to back, then transparent back to front) and draws each lit
    // by up to eight of the `lights` that reach it. Returns the draw calls made.
    size_t draw(const SceneView& v, const std::vector<Light*>& lights, std::vector<MeshRenderer*>& visible,
                GpuCache& cache);
    // The lights shaded in the last draw, summed over its objects.
    size_t lightsShaded() const { return lightsShaded_; }

private:
    // One program and where its uniforms are; a uniform it lacks is at -1, which GL ignores.
    struct Program {
        GLuint id = 0;
        GLint viewProj, model, normalMat, tilingOffset, colour, emission, useTexture, unlit, texture, cameraPos,
            ambientSky, ambientGround, lightCount, lightPos, lightColour, fog, fogColour, sunCount, sunDir, sunColour,
            pointPos, pointColour;
        uint64_t frame = 0;  // the last frame its per-frame uniforms were set in
        LightPick uploaded{};
        int uploadedCount = -1;
    };
    static constexpr int kLeanPointVariants = 4;  // 0, 1, 2 and 4 point lights
    bool build(Program& p, bool gles, const char* vertex, const char* fragment, const std::string& defines,
               std::string& error);
    Program* leanProgram(int pointLights, bool textured);
    Program* fullProgram(std::string& error);

    bool gles_ = false;
    bool lean_ = false;
    uint64_t frames_ = 0;
    Program full_;
    Program leanVariants_[2][kLeanPointVariants];
    bool leanFailed_ = false, fullFailed_ = false;
    std::vector<ShadedLight> lights_;
    size_t lightsShaded_ = 0;
    struct DepthKey {
        float distance2;
        MeshRenderer* renderer;
    };
    std::vector<DepthKey> depthKeys_;
};

class ParticlePass {
public:
    ~ParticlePass();
    bool init(bool gles, std::string& error);
    // Camera-facing quads of every particle of `systems`. Returns the particles drawn; adds its
    // draw call to `drawCalls`.
    size_t draw(const SceneView& v, const std::vector<ParticleSystem*>& systems, size_t& drawCalls);

private:
    bool gles_ = false, failed_ = false;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint viewProj_ = -1, cameraPos_ = -1, fog_ = -1, fogColour_ = -1;
    size_t capacity_ = 0;
    std::vector<float> data_;
};

}  // namespace vollary
