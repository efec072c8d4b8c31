#include "engine/render/window_app.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <map>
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
#include "engine/physics/physics_world.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"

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

std::optional<PadButton> mapPadButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return std::nullopt;
    }
}

std::optional<PadAxis> mapPadAxis(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::RightTrigger;
        default:
            return std::nullopt;
    }
}

// The attached controllers (SDL's game controller API, with the mapping database SDL ships), opened
// as they are plugged in and closed as they go. Every controller feeds the same buttons; a
// controller unplugged with buttons down lets them go.
class Controllers {
public:
    ~Controllers() {
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    }
    void added(int deviceIndex, Log& log) {
        SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
        if (!c) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (pads_.count(id)) {
            SDL_GameControllerClose(c);  // already open (SDL reports the ones present at start twice)
            return;
        }
        pads_[id].controller = c;
        const char* name = SDL_GameControllerName(c);
        log.write(std::string("Controller connected: ") + (name ? name : "unnamed"));
    }
    void removed(SDL_JoystickID id, Input& in, Log& log) {
        auto it = pads_.find(id);
        if (it == pads_.end()) return;
        for (size_t b = 0; b < it->second.held.size(); ++b)
            if (it->second.held[b] && !heldElsewhere(id, b)) in.releasePad(static_cast<PadButton>(b));
        for (int a = 0; a < static_cast<int>(PadAxis::Count); ++a) in.movePadAxis(static_cast<PadAxis>(a), 0.f);
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
        log.write("Controller disconnected");
    }
    void button(SDL_JoystickID id, Uint8 b, bool down, Input& in) {
        const auto mapped = mapPadButton(b);
        auto it = pads_.find(id);
        if (!mapped || it == pads_.end()) return;
        const size_t i = static_cast<size_t>(*mapped);
        it->second.held[i] = down;
        if (down) in.pressPad(*mapped);
        else if (!heldElsewhere(id, i)) in.releasePad(*mapped);
    }
    void axis(SDL_JoystickID id, Uint8 a, Sint16 value, Input& in) {
        const auto mapped = mapPadAxis(a);
        if (!mapped || !pads_.count(id)) return;
        in.movePadAxis(*mapped, static_cast<float>(value) / 32767.f);
    }

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        std::array<bool, static_cast<size_t>(PadButton::Count)> held{};
    };
    bool heldElsewhere(SDL_JoystickID id, size_t b) const {
        for (auto& [other, pad] : pads_)
            if (other != id && pad.held[b]) return true;
        return false;
    }
    std::map<SDL_JoystickID, Pad> pads_;
};

// The virtual controller of a test run: its buttons and axes in the order of SDL's own, so SDL's
// mapping of virtual controllers reads them as a standard pad.
SDL_Joystick* gVirtualPad = nullptr;

int virtualButtonIndex(PadButton b) {
    switch (b) {
        case PadButton::A:
            return SDL_CONTROLLER_BUTTON_A;
        case PadButton::B:
            return SDL_CONTROLLER_BUTTON_B;
        case PadButton::X:
            return SDL_CONTROLLER_BUTTON_X;
        case PadButton::Y:
            return SDL_CONTROLLER_BUTTON_Y;
        case PadButton::Back:
            return SDL_CONTROLLER_BUTTON_BACK;
        case PadButton::Start:
            return SDL_CONTROLLER_BUTTON_START;
        case PadButton::LeftShoulder:
            return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case PadButton::RightShoulder:
            return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
        case PadButton::DpadUp:
            return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case PadButton::DpadDown:
            return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        case PadButton::DpadLeft:
            return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case PadButton::DpadRight:
            return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        default:
            return -1;
    }
}

void attachVirtualPad() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
    if (index < 0) {
        std::fprintf(stderr, "vollary: cannot attach a virtual controller: %s\n", SDL_GetError());
        return;
    }
    gVirtualPad = SDL_JoystickOpen(index);
}

void detachVirtualPad() {
    if (!gVirtualPad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(gVirtualPad);
    SDL_JoystickClose(gVirtualPad);
    gVirtualPad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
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

bool openWindow(Window& w, const WindowOptions& o, int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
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

bool pressVirtualController(PadButton button, bool down) {
    const int i = virtualButtonIndex(button);
    return gVirtualPad && i >= 0 && SDL_JoystickSetVirtualButton(gVirtualPad, i, down ? 1 : 0) == 0;
}

bool moveVirtualController(PadAxis axis, float value) {
    if (!gVirtualPad) return false;
    const int i = axis == PadAxis::LeftX         ? SDL_CONTROLLER_AXIS_LEFTX
                  : axis == PadAxis::LeftY       ? SDL_CONTROLLER_AXIS_LEFTY
                  : axis == PadAxis::LeftTrigger ? SDL_CONTROLLER_AXIS_TRIGGERLEFT
                                                 : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    const auto v = static_cast<Sint16>(std::clamp(value, -1.f, 1.f) * 32767.f);
    return SDL_JoystickSetVirtualAxis(gVirtualPad, i, v) == 0;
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
    // Controllers are a bonus: a machine whose SDL cannot read them still plays.
    const bool controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (controllers && options.virtualController) attachVirtualPad();
    Window w;
    const char* msaaEnv = std::getenv("VOLLARY_MSAA");
    const int samples = msaaEnv ? std::clamp(std::atoi(msaaEnv), 0, 16) : 4;
    if (!openWindow(w, options, samples) && !(samples > 0 && openWindow(w, options, 0))) {
        std::fprintf(stderr, "vollary: cannot open an OpenGL 3.3 window (%s); use --headless to run without a window\n",
                     SDL_GetError());
        return 3;
    }
    const bool screenshot = !options.screenshotPath.empty();
    // Screenshots and timed runs draw as fast as they can; a normal run waits for the display.
    SDL_GL_SetSwapInterval(screenshot || !options.vsync ? 0 : 1);
    if (samples > 0) glEnable(GL_MULTISAMPLE);

    GlRenderer renderer(engine.world());
    // Bodies are drawn between their physics steps, so motion is smooth at any refresh rate.
    renderer.setDrawOffsets([&engine](const SceneObject& o) { return engine.physics().drawOffset(o); });
    OverlayTracker overlays(engine.world());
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
    Controllers pads;
    bool isFullscreen = options.fullscreen;
    engine.platform().setFullscreen(isFullscreen);
    int keptW = options.width, keptH = options.height;
    std::unordered_map<SDL_FingerID, int> fingers;
    int nextFinger = 0;
    const int frames = screenshot && options.frames < 1 ? 1 : options.frames;
    const bool printStartup = options.printStartupTime || envFlag("VOLLARY_STARTUP_TIME");
    auto last = Clock::now();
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
                    // F11 and Alt+Enter switch fullscreen anywhere; the game does not see them.
                    const bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
                    const SDL_Keycode sym = ev.key.keysym.sym;
                    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
                        if (ev.type == SDL_KEYDOWN) engine.platform().setFullscreen(!engine.platform().fullscreen());
                        break;
                    }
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
                        const bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
                        if (options.keepWindowState && !full && ev.window.event == SDL_WINDOWEVENT_RESIZED &&
                            (ww != keptW || wh != keptH)) {
                            keptW = ww;
                            keptH = wh;
                            engine.settings().setInt(window_keys::Width, ww);
                            engine.settings().setInt(window_keys::Height, wh);
                            engine.log().write("Window size kept: " + std::to_string(ww) + "x" + std::to_string(wh));
                        }
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                               ev.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                               ev.window.event == SDL_WINDOWEVENT_HIDDEN) {
                        // Keys held while the window loses focus would stay down for ever; the
                        // game pauses a flying run and the sound stops.
                        in.releaseAll();
                        in.setFocus(false);
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        in.setFocus(true);
                    }
                    break;
                case SDL_CONTROLLERDEVICEADDED:
                    if (controllers) pads.added(ev.cdevice.which, engine.log());
                    break;
                case SDL_CONTROLLERDEVICEREMOVED:
                    pads.removed(ev.cdevice.which, in, engine.log());
                    break;
                case SDL_CONTROLLERBUTTONDOWN:
                case SDL_CONTROLLERBUTTONUP:
                    pads.button(ev.cbutton.which, ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN, in);
                    break;
                case SDL_CONTROLLERAXISMOTION:
                    pads.axis(ev.caxis.which, ev.caxis.axis, ev.caxis.value, in);
                    break;
                default:
                    break;
            }
        }
        if (!running || engine.platform().quitRequested()) break;
        // The game (the controls screen) or F11 asked for the other mode.
        if (const bool want = engine.platform().fullscreen(); want != isFullscreen) {
            if (SDL_SetWindowFullscreen(w.window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
                isFullscreen = want;
                if (options.keepWindowState) engine.settings().setInt(window_keys::Fullscreen, want ? 1 : 0);
                engine.log().write(want ? "Fullscreen: on" : "Fullscreen: off");
            } else {
                engine.platform().setFullscreen(isFullscreen);
                engine.log().write(std::string("Fullscreen is not available: ") + SDL_GetError());
            }
        }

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
        if (frame == 1) {
            gStartupSeconds = std::chrono::duration<double>(Clock::now() - gProcessStart).count();
            if (printStartup)
                std::fprintf(stderr, "vollary: first frame drawn %.1f ms after start\n", gStartupSeconds * 1000.0);
        }
        if (lastFrame) break;
    }
    SDL_StopTextInput();
    detachVirtualPad();
    return status;
}

}  // namespace vollary
