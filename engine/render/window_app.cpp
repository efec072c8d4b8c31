#include "engine/render/window_app.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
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
#include "engine/render/gl_util.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "engine/runtime/frame_clock.h"

namespace vollary {
namespace {

using Clock = std::chrono::steady_clock;
// Set when statics are initialised, so there is a usable start mark even if markProcessStart() is
// not called; that call moves it.
Clock::time_point gProcessStart = Clock::now();
// Negative means no first frame yet; runWindowed() resets it on entry.
double gStartupSeconds = -1;

std::optional<Key> mapKey(SDL_Keycode k) {
    // Works by offset, so Key's letters and digits must stay consecutive and in the same order as
    // SDL's: SDLK_c is two past SDLK_a and gives the key two past Key::A.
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

// Unset, empty and exactly "0" count as off; other text, even "false", counts as on.
bool envFlag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

// Owns the window and its context. The context goes before the window it was made for, and SDL is
// shut down last. Either handle may be null after a failed open.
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

// The display's refresh rate, 60 when it does not say.
double refreshRate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24)
        return mode.refresh_rate;
    return 60.0;
}

// Expects w * h * 4 bytes: the target is sized from w and h, but the loop runs over the input. A 2
// by 1 picture goes from 8 bytes to 6, and w * 3 is the row stride.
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

namespace {

// What the window knows of its own size and of the fingers on it, for turning SDL's events into
// the engine's.
struct WindowInput {
    SDL_Window* window = nullptr;
    int dw = 0, dh = 0;  // drawable pixels
    int ww = 0, wh = 0;  // window coordinates (they differ on high-DPI screens)
    std::unordered_map<SDL_FingerID, int> fingers;
    int nextFinger = 0;
    Controllers* pads = nullptr;  // null where SDL could not read controllers
    // The size last stored for the next start (WindowOptions::keepWindowState).
    bool keepState = false;
    int keptW = 0, keptH = 0;

    void readSize() {
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        SDL_GetWindowSize(window, &ww, &wh);
    }
    glm::vec2 toPixels(float x, float y) const {
        const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.f;
        const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.f;
        return {x * sx, y * sy};
    }
};

int mouseButtonOf(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

void translateFinger(const SDL_TouchFingerEvent& f, Uint32 type, WindowInput& wi, Input& in) {
    const glm::vec2 at{f.x * static_cast<float>(wi.dw), f.y * static_cast<float>(wi.dh)};
    auto it = wi.fingers.find(f.fingerId);
    if (type == SDL_FINGERDOWN || it == wi.fingers.end()) {
        if (type == SDL_FINGERUP && it == wi.fingers.end()) return;
        it = wi.fingers.insert_or_assign(f.fingerId, wi.nextFinger++).first;
        in.touch(it->second, TouchPhase::Began, at);
        if (type == SDL_FINGERDOWN) return;
    }
    if (type == SDL_FINGERMOTION) {
        in.touch(it->second, TouchPhase::Moved, at);
    } else if (type == SDL_FINGERUP) {
        in.touch(it->second, TouchPhase::Ended, at);
        wi.fingers.erase(it);
    }
}

void translateWindowEvent(const SDL_WindowEvent& w, WindowInput& wi, Engine& engine) {
    Input& in = engine.input();
    if (w.event == SDL_WINDOWEVENT_SIZE_CHANGED || w.event == SDL_WINDOWEVENT_RESIZED) {
        wi.readSize();
        engine.platform().setScreenSize(wi.dw, wi.dh);
        const bool full = (SDL_GetWindowFlags(wi.window) & SDL_WINDOW_FULLSCREEN) != 0;
        if (wi.keepState && !full && w.event == SDL_WINDOWEVENT_RESIZED && (wi.ww != wi.keptW || wi.wh != wi.keptH)) {
            wi.keptW = wi.ww;
            wi.keptH = wi.wh;
            engine.settings().setInt(window_keys::Width, wi.ww);
            engine.settings().setInt(window_keys::Height, wi.wh);
            engine.log().write("Window size kept: " + std::to_string(wi.ww) + "x" + std::to_string(wi.wh));
        }
    } else if (w.event == SDL_WINDOWEVENT_FOCUS_LOST || w.event == SDL_WINDOWEVENT_MINIMIZED ||
               w.event == SDL_WINDOWEVENT_HIDDEN) {
        // Keys held while the window loses focus would stay down for ever; the game pauses a
        // flying run and the sound stops.
        in.releaseAll();
        in.focus(false);
    } else if (w.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        in.focus(true);
    }
}

// One SDL event into the engine's input (or its screen size); false when it asks to quit.
bool translateEvent(const SDL_Event& ev, WindowInput& wi, Engine& engine) {
    Input& in = engine.input();
    switch (ev.type) {
        case SDL_QUIT:
            return false;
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
                in.mouseMove(wi.toPixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = mouseButtonOf(ev.button.button);
            if (ev.button.which == SDL_TOUCH_MOUSEID || button < 0) break;
            const glm::vec2 at = wi.toPixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            if (ev.type == SDL_MOUSEBUTTONDOWN) in.mouseDown(at, button);
            else in.mouseUp(at, button);
            break;
        }
        case SDL_MOUSEWHEEL:
            in.wheel(static_cast<float>(ev.wheel.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            translateFinger(ev.tfinger, ev.type, wi, in);
            break;
        case SDL_WINDOWEVENT:
            translateWindowEvent(ev.window, wi, engine);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (wi.pads) wi.pads->added(ev.cdevice.which, engine.log());
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (wi.pads) wi.pads->removed(ev.cdevice.which, in, engine.log());
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (wi.pads) wi.pads->button(ev.cbutton.which, ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN, in);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (wi.pads) wi.pads->axis(ev.caxis.which, ev.caxis.axis, ev.caxis.value, in);
            break;
        default:
            break;
    }
    return true;
}

// What draws one engine's world; the window keeps one per engine it has been handed to draw.
struct View {
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<OverlayTracker> overlays;
};
std::map<Engine*, View>* gViews = nullptr;

View* viewOf(Engine& engine) {
    auto it = gViews->find(&engine);
    if (it != gViews->end()) return &it->second;
    View v;
    v.renderer = std::make_unique<GlRenderer>(engine.world());
    // Bodies are drawn between their physics steps, so motion is smooth at any refresh rate.
    v.renderer->setDrawOffsets([e = &engine](const SceneObject& o) { return e->physics().drawOffset(o); });
    // A GPU draws the finest level; a software rasterizer the finest that draws lean.
    DrawDetail detail = qualityLevels()[windowQualityLevel(isSoftwareRenderer(GlRenderer::rendererName()))].detail;
    if (const char* msaa = std::getenv("VOLLARY_MSAA")) detail.samples = std::clamp(std::atoi(msaa), 0, 16);
    v.renderer->setDetail(detail);
    v.overlays = std::make_unique<OverlayTracker>(engine.world());
    std::string error;
    if (!v.renderer->init(false, error)) {
        std::fprintf(stderr, "vollary: the OpenGL renderer could not start: %s\n", error.c_str());
        return nullptr;
    }
    return &gViews->emplace(&engine, std::move(v)).first->second;
}

void draw(View& view, Engine& engine, int dw, int dh) {
    view.renderer->renderScene(dw, dh, engine.time().time);
    view.overlays->paint(view.renderer->canvas(), dw, dh);
    paintGui(view.renderer->canvas(), engine.gui().drawList());
    view.renderer->flush2D(dw, dh);
}

}  // namespace

void forgetEngine(Engine& engine) {
    if (gViews) gViews->erase(&engine);
}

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
    if (!openWindow(w, options)) {
        std::fprintf(stderr, "vollary: cannot open an OpenGL 3.3 window (%s); use --headless to run without a window\n",
                     SDL_GetError());
        return 3;
    }
    const bool screenshot = !options.screenshotPath.empty();
    // Screenshots and timed runs draw as fast as they can; a normal run waits for the display.
    SDL_GL_SetSwapInterval(screenshot || !options.vsync ? 0 : 1);

    gl::setProgramCache(options.programCacheDir);
    std::map<Engine*, View> views;
    gViews = &views;
    struct Forget {
        ~Forget() { gViews = nullptr; }
    } forget;
    if (!viewOf(engine)) return 1;

    Controllers pads;
    WindowInput wi;
    wi.window = w.window;
    wi.pads = controllers ? &pads : nullptr;
    wi.keepState = options.keepWindowState;
    wi.keptW = options.width;
    wi.keptH = options.height;
    bool isFullscreen = options.fullscreen;
    engine.platform().setFullscreen(isFullscreen);
    wi.readSize();
    engine.platform().setScreenSize(wi.dw, wi.dh);
    SDL_StartTextInput();

    const int frames = screenshot && options.frames < 1 ? 1 : options.frames;
    // Where the display does not wait (no vsync from the driver, a virtual X server), frames are
    // paced to its refresh all the same: a game that spins at hundreds of frames a second only
    // burns a core and a laptop's battery.
    const bool paced = !screenshot && options.vsync;
    const auto refresh = std::chrono::duration<double>(1.0 / refreshRate(w.window));
    const bool printStartup = options.printStartupTime || envFlag("VOLLARY_STARTUP_TIME");
    FrameClock clock;
    auto last = Clock::now();
    const auto paceStart = last;
    uint64_t frame = 0;
    bool running = true;
    int status = 0;
    while (running) {
        const auto frameStart = Clock::now();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) running = translateEvent(ev, wi, engine) && running;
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
        const double wall = std::chrono::duration<double>(now - last).count();
        last = now;
        // Screenshots step at a steady 60 per second so the same scene gives the same picture.
        const double dt = options.fixedStep > 0 ? options.fixedStep : screenshot ? 1.0 / 60.0 : clock.next(wall);
        if (options.beforeFrame) options.beforeFrame(engine, frame);
        Engine* shown = &engine;
        if (options.step) shown = options.step(engine, wall, dt);
        else engine.frame(dt);
        View* view = shown ? viewOf(*shown) : nullptr;
        if (!view) {
            status = 1;
            break;
        }
        draw(*view, *shown, wi.dw, wi.dh);
        ++frame;
        const bool lastFrame = frames > 0 && frame >= static_cast<uint64_t>(frames);
        if (lastFrame && screenshot) {
            glFinish();
            if (!writePng(options.screenshotPath, wi.dw, wi.dh, view->renderer->readPixels(wi.dw, wi.dh))) {
                std::fprintf(stderr, "vollary: cannot write the screenshot to %s\n", options.screenshotPath.c_str());
                status = 1;
            }
        }
        SDL_GL_SwapWindow(w.window);
        // A fixed step is shown at its own pace (sound plays in real time alongside); screenshots
        // draw as fast as they can. Otherwise a swap that waited for the display took most of a
        // refresh, and one that came back at once is paced to it.
        if (options.fixedStep > 0 && !screenshot) {
            const auto due = paceStart + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.fixedStep * static_cast<double>(frame)));
            if (const auto now = Clock::now(); due > now) SDL_Delay(static_cast<Uint32>(
                std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()));
        } else if (paced && Clock::now() - frameStart < refresh / 2) {
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(refresh));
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
    views.clear();
    detachVirtualPad();
    return status;
}

}  // namespace vollary
