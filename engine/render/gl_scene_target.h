#pragma once
// The multisampled buffer the 3D view is drawn into when it is not drawn straight into the
// framebuffer; finish resolves it into the framebuffer.
#include "engine/render/gl_util.h"

namespace vollary {

class SceneTarget {
public:
    SceneTarget() = default;
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // Binds the buffer for a framebuffer of `width` x `height` and sets the viewport; false (and
    // the framebuffer bound as it was) for no multisamples or when the buffer cannot be made.
    bool begin(int width, int height, int samples);
    // Copies what was drawn since begin into the framebuffer and binds the framebuffer again.
    void finish(int width, int height);

private:
    void release();

    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    int w_ = 0, h_ = 0, samples_ = 0;
    bool checked_ = false;  // the copy into the framebuffer was seen to work
    bool failed_ = false;   // this context cannot make the buffer or copy it: draw straight for good
};

}  // namespace vollary
