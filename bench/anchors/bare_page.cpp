// The page's yardstick: a WebGL 2 page built by the same emscripten as the game, with the game's context
// attributes, that clears its canvas every animation frame and nothing else. Like the game's page it
// keeps `globalThis.vollaryStats` (frames, firstFrameMs from the start of navigation, fps over the
// last 240 frames), so the benches read both the same way.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

namespace {

// clang-format off
EM_JS(void, bare_frame_drawn, (double frame), {
    var s = globalThis.vollaryStats || (globalThis.vollaryStats = { frames: 0, firstFrameMs: -1, times: [] });
    var now = performance.now();
    s.frames = frame;
    if (frame === 1) s.firstFrameMs = now;
    s.times.push(now);
    if (s.times.length > 240) s.times.shift();
    if (s.times.length > 1) s.fps = (s.times.length - 1) * 1000 / (now - s.times[0]);
});
// clang-format on

double gFrames = 0;

void frame() {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.55f, 0.72f, 0.88f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bare_frame_drawn(++gFrames);
}

}  // namespace

int main() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    emscripten_set_canvas_element_size("#canvas", static_cast<int>(cssW * ratio + 0.5), static_cast<int>(cssH * ratio + 0.5));
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_FALSE;
    attrs.alpha = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attrs);
    if (context <= 0) return 3;
    emscripten_webgl_make_context_current(context);
    emscripten_set_main_loop(frame, 0, EM_TRUE);
    return 0;
}
