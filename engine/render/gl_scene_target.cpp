/*
 * Keeps a multisampled framebuffer matched to the view and resolves it into framebuffer 0. begin
 * rebuilds the buffer when the size or sample count changes, and a true result must be followed by
 * drawing and then finish with the same size. The first copy from a new buffer is checked for
 * errors. If building or copying fails, failed_ makes every later begin return false, and the
 * caller draws straight.
 */
#include "engine/render/gl_scene_target.h"

#include <algorithm>
#include <cstdio>

namespace vollary {

SceneTarget::~SceneTarget() { release(); }

// May be called repeatedly, since the names are zeroed. It keeps failed_, so a failure outlasts
// the buffer, and clears checked_, so a new buffer has its first copy tested.
void SceneTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = colour_ = depth_ = 0;
    w_ = h_ = samples_ = 0;
    checked_ = false;
}

bool SceneTarget::begin(int width, int height, int samples) {
    if (samples <= 0 || failed_) {
        release();
        return false;
    }
    if (!fbo_ || width != w_ || height != h_ || samples != samples_) {
        release();
        GLint maxSamples = 0, alphaBits = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // The alpha size is asked of the framebuffer that finish copies into, so that one must be
        // bound for the query.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                              &alphaBits);
        const int granted = std::min(samples, static_cast<int>(maxSamples));
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        // A resolve needs the framebuffer's own format: RGB8 on a page without alpha.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, granted, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, granted, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "vollary: no buffer for the 3D view here; it is drawn straight\n");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            release();
            failed_ = true;
            return false;
        }
        w_ = width;
        h_ = height;
        // Stores the count asked for, not the one granted: with a limit of 4 and a request for 8,
        // storing 4 would rebuild the buffer on every call.
        samples_ = samples;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, w_, h_);
    return true;
}

void SceneTarget::finish(int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (!checked_)
        while (glGetError() != GL_NO_ERROR) continue;  // earlier errors are not the copy's
    // A multisampled source cannot be scaled while it is resolved, so both rectangles must have
    // the same size.
    glBlitFramebuffer(0, 0, w_, h_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // Once per buffer (asking waits for the GPU): a framebuffer that refuses the copy would leave
    // the view black, so it is drawn straight from then on.
    if (!checked_) {
        checked_ = true;
        if (glGetError() != GL_NO_ERROR) {
            std::fprintf(stderr, "vollary: the 3D view cannot be copied to the screen here; it is drawn straight\n");
            release();
            failed_ = true;
        }
    }
}

}  // namespace vollary
