#include "engine/render/window_app.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "engine/gui/gui.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_ui.h"
#include "engine/render/gl_util.h"
#include "engine/runtime/engine.h"

namespace vollary {
namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point gProcessStart = Clock::now();
double gStartupSeconds = -1;

std::optional<Key> mapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Escape;  // the Android back button
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LCTRL:
            return Key::LeftCtrl;
        case SDLK_RCTRL:
            return Key::RightCtrl;
        case SDLK_LSHIFT:
            return Key::Shift;
        case SDLK_RSHIFT:
            return Key::Shift;
        default:
            return std::nullopt;
    }
}

bool envFlag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

bool openWindow(Window& w, const WindowOptions& o) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Multisampling is the renderer's own, for the 3D view only and only where the device is fast:
    // the window itself has none, so the 2D layer and a software rasterizer never pay for it.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(o.width, 1),
                                std::max(o.height, 1), flags);
    if (!w.window) return false;
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) {
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
        return false;
    }
    return true;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    // The back buffer's alpha is not meant to be seen; store the picture opaque.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

}  // namespace

void openExternally(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0)
        std::fprintf(stderr, "vollary: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

void markProcessStart() { gProcessStart = Clock::now(); }
double startupSeconds() { return gStartupSeconds; }

int runWindowed(Engine& engine, const WindowOptions& options) {
    gStartupSeconds = -1;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as touches, not as a mouse too
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#if defined(__linux__) && !defined(__ANDROID__)
    // Without an X or Wayland display SDL could still take over a bare console; that is never what
    // a player starting the game without a desktop wants.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "vollary: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); use --headless to "
                     "run without a window\n");
        return 3;
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vollary: no display available (%s); use --headless to run without a window\n",
                     SDL_GetError());
        return 3;
    }
    Window w;
    if (!openWindow(w, options)) {
        std::fprintf(stderr, "vollary: cannot open an OpenGL 3.3 window (%s); use --headless to run without a window\n",
                     SDL_GetError());
        return 3;
    }
    const bool screenshot = !options.screenshotPath.empty();
    // Screenshots and timed runs draw as fast as they can; a normal run waits for the display.
    SDL_GL_SetSwapInterval(screenshot || !options.vsync ? 0 : 1);

    gl::setProgramCache(options.programCacheDir);
    GlRenderer renderer(engine.world());
    OverlayTracker overlays(engine.world());
    // A GPU draws the finest level; a software rasterizer the finest that draws lean.
    DrawDetail detail = qualityLevels()[windowQualityLevel(isSoftwareRenderer(GlRenderer::rendererName()))].detail;
    if (const char* msaa = std::getenv("VOLLARY_MSAA")) detail.samples = std::clamp(std::atoi(msaa), 0, 16);
    renderer.setDetail(detail);
    std::string error;
    if (!renderer.init(false, error)) {
        std::fprintf(stderr, "vollary: the OpenGL renderer could not start: %s\n", error.c_str());
        return 1;
    }

    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w.window, &dw, &dh);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.window, &ww, &wh);
    engine.platform().setScreenSize(dw, dh);
    auto toPixels = [&](float x, float y) {
        // Window coordinates to drawable pixels (they differ on high-DPI screens).
        const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.f;
        const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.f;
        return glm::vec2(x * sx, y * sy);
    };
    SDL_StartTextInput();

    Input& in = engine.input();
    std::unordered_map<SDL_FingerID, int> fingers;
    int nextFinger = 0;
    const int frames = screenshot && options.frames < 1 ? 1 : options.frames;
    const bool printStartup = options.printStartupTime || envFlag("VOLLARY_STARTUP_TIME");
    auto last = Clock::now();
    const auto paceStart = last;
    uint64_t frame = 0;
    bool running = true;
    int status = 0;
    while (running) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    if (ev.key.repeat) break;
                    if (auto k = mapKey(ev.key.keysym.sym)) {
                        if (ev.type == SDL_KEYDOWN) in.pressKey(*k);
                        else in.releaseKey(*k);
                    }
                    break;
                }
                case SDL_TEXTINPUT:
                    in.type(ev.text.text);
                    break;
                case SDL_MOUSEMOTION:
                    if (ev.motion.which != SDL_TOUCH_MOUSEID)
                        in.mouseMove(toPixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                    const int button = ev.button.button == SDL_BUTTON_LEFT     ? 0
                                       : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                                       : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                               : -1;
                    if (button < 0) break;
                    const glm::vec2 at = toPixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                    if (ev.type == SDL_MOUSEBUTTONDOWN) in.mouseDown(at, button);
                    else in.mouseUp(at, button);
                    break;
                }
                case SDL_MOUSEWHEEL:
                    in.wheel(static_cast<float>(ev.wheel.y));
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    const glm::vec2 at{ev.tfinger.x * static_cast<float>(dw), ev.tfinger.y * static_cast<float>(dh)};
                    auto it = fingers.find(ev.tfinger.fingerId);
                    if (ev.type == SDL_FINGERDOWN || it == fingers.end()) {
                        if (ev.type == SDL_FINGERUP && it == fingers.end()) break;
                        it = fingers.insert_or_assign(ev.tfinger.fingerId, nextFinger++).first;
                        in.touch(it->second, TouchPhase::Began, at);
                        if (ev.type == SDL_FINGERDOWN) break;
                    }
                    if (ev.type == SDL_FINGERMOTION) {
                        in.touch(it->second, TouchPhase::Moved, at);
                    } else if (ev.type == SDL_FINGERUP) {
                        in.touch(it->second, TouchPhase::Ended, at);
                        fingers.erase(it);
                    }
                    break;
                }
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED) {
                        SDL_GL_GetDrawableSize(w.window, &dw, &dh);
                        SDL_GetWindowSize(w.window, &ww, &wh);
                        engine.platform().setScreenSize(dw, dh);
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        // Keys held while the window loses focus would stay down for ever.
                        for (int k = 0; k < static_cast<int>(Key::Count); ++k)
                            if (in.key(static_cast<Key>(k))) in.releaseKey(static_cast<Key>(k));
                    }
                    break;
                default:
                    break;
            }
        }
        if (!running || engine.platform().quitRequested()) break;

        const auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // Screenshots step at a steady 60 per second so the same scene gives the same picture.
        dt = options.fixedStep > 0 ? static_cast<float>(options.fixedStep)
             : screenshot          ? 1.f / 60.f
                                   : std::clamp(dt, 0.f, 0.1f);
        if (options.beforeFrame) options.beforeFrame(engine, frame);
        engine.frame(dt);

        renderer.renderScene(dw, dh, engine.time().time);
        overlays.paint(renderer.canvas(), dw, dh);
        paintGui(renderer.canvas(), engine.gui().drawList());
        renderer.flush2D(dw, dh);
        ++frame;
        const bool lastFrame = frames > 0 && frame >= static_cast<uint64_t>(frames);
        if (lastFrame && screenshot) {
            glFinish();
            if (!writePng(options.screenshotPath, dw, dh, renderer.readPixels(dw, dh))) {
                std::fprintf(stderr, "vollary: cannot write the screenshot to %s\n", options.screenshotPath.c_str());
                status = 1;
            }
        }
        SDL_GL_SwapWindow(w.window);
        // A fixed step is shown at its own pace (sound plays in real time alongside); screenshots
        // draw as fast as they can.
        if (options.fixedStep > 0 && !screenshot) {
            const auto due = paceStart + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.fixedStep * static_cast<double>(frame)));
            if (const auto now = Clock::now(); due > now) SDL_Delay(static_cast<Uint32>(
                std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()));
        }
        if (frame == 1) {
            gStartupSeconds = std::chrono::duration<double>(Clock::now() - gProcessStart).count();
            if (printStartup) {
                const gl::ProgramBuilds b = gl::programBuilds();
                std::fprintf(stderr,
                             "vollary: first frame drawn %.1f ms after start (shader programs: %d from the cache, %d "
                             "compiled)\n",
                             gStartupSeconds * 1000.0, b.fromCache, b.compiled);
            }
        }
        if (lastFrame) break;
    }
    SDL_StopTextInput();
    return status;
}

}  // namespace vollary
