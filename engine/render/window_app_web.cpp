// The game in a browser page: a WebGL 2 context on the page's canvas, the page's key, mouse and touch
// events fed into the engine, one engine frame per animation frame. The canvas fills the window and
// follows its resizes and the device pixel ratio.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/gui/gui.h"
#include "engine/render/frame_quality.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_ui.h"
#include "engine/render/window_app.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/frame_clock.h"

namespace vollary {
namespace {

constexpr const char* kCanvas = "#canvas";

double gProcessStartMs = emscripten_get_now();
double gStartupSeconds = -1;
std::optional<size_t> gPinnedQuality;

std::optional<Key> mapKey(const EmscriptenKeyboardEvent& e) {
    const std::string_view code = e.code;
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code[5] - '0'));
    static const std::unordered_map<std::string_view, Key> named = {
        {"Space", Key::Space},     {"Escape", Key::Escape},        {"ArrowUp", Key::Up},
        {"ArrowDown", Key::Down},  {"ArrowLeft", Key::Left},       {"ArrowRight", Key::Right},
        {"Enter", Key::Return},    {"NumpadEnter", Key::Return},   {"Backspace", Key::Backspace},
        {"Tab", Key::Tab},         {"ControlLeft", Key::LeftCtrl}, {"ControlRight", Key::RightCtrl},
        {"ShiftLeft", Key::Shift}, {"ShiftRight", Key::Shift},     {"BrowserBack", Key::Escape},
    };
    if (auto it = named.find(code); it != named.end()) return it->second;
    return std::nullopt;
}

// Controllers through the page's Gamepad API in its standard mapping: the buttons and axes of every
// connected pad are sampled once a frame and their changes fed to the input like the desktop's.
struct PadSampler {
    std::array<bool, static_cast<size_t>(PadButton::Count)> held{};
    std::array<float, static_cast<size_t>(PadAxis::Count)> axes{};
    bool enabled = true;

    void sample(Input& in) {
        if (!enabled) return;
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) {
            enabled = false;  // no Gamepad API in this browser
            return;
        }
        // Standard mapping: 0 A, 1 B, 2 X, 3 Y, 4 and 5 the shoulders, 6 and 7 the triggers,
        // 8 back, 9 start, 12 to 15 the d-pad; axes 0 and 1 the left stick.
        static constexpr std::pair<int, PadButton> kButtons[] = {
            {0, PadButton::A},        {1, PadButton::B},         {2, PadButton::X},          {3, PadButton::Y},
            {4, PadButton::LeftShoulder}, {5, PadButton::RightShoulder}, {8, PadButton::Back}, {9, PadButton::Start},
            {12, PadButton::DpadUp},  {13, PadButton::DpadDown}, {14, PadButton::DpadLeft}, {15, PadButton::DpadRight}};
        std::array<bool, static_cast<size_t>(PadButton::Count)> now{};
        std::array<float, static_cast<size_t>(PadAxis::Count)> axesNow{};
        const int n = emscripten_get_num_gamepads();
        for (int i = 0; i < n; ++i) {
            EmscriptenGamepadEvent g;
            if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
            if (std::strcmp(g.mapping, "standard") != 0) continue;
            for (auto [index, button] : kButtons)
                if (index < g.numButtons && g.digitalButton[index]) now[static_cast<size_t>(button)] = true;
            auto strongest = [](float& into, double v) {
                if (std::fabs(v) > std::fabs(into)) into = static_cast<float>(v);
            };
            if (g.numAxes > 1) {
                strongest(axesNow[static_cast<size_t>(PadAxis::LeftX)], g.axis[0]);
                strongest(axesNow[static_cast<size_t>(PadAxis::LeftY)], g.axis[1]);
            }
            if (g.numButtons > 7) {
                strongest(axesNow[static_cast<size_t>(PadAxis::LeftTrigger)], g.analogButton[6]);
                strongest(axesNow[static_cast<size_t>(PadAxis::RightTrigger)], g.analogButton[7]);
            }
        }
        for (size_t b = 0; b < now.size(); ++b) {
            if (now[b] == held[b]) continue;
            now[b] ? in.pressPad(static_cast<PadButton>(b)) : in.releasePad(static_cast<PadButton>(b));
        }
        for (size_t a = 0; a < axesNow.size(); ++a)
            if (axesNow[a] != axes[a]) in.movePadAxis(static_cast<PadAxis>(a), axesNow[a]);
        held = now;
        axes = axesNow;
    }
};

// What draws one engine's world: the game's, or a watched replay's.
struct View {
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<OverlayTracker> overlays;
};

struct Page {
    Engine* engine = nullptr;
    WindowOptions options;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<OverlayTracker> overlays;
    std::map<Engine*, View> others;
    FrameClock clock;
    int width = 1, height = 1;  // drawing-buffer pixels
    double ratio = 1;           // drawing-buffer pixels per CSS pixel
    std::unordered_map<long, int> fingers;
    int nextFinger = 0;
    double lastMs = 0;
    uint64_t frame = 0;
    AdaptiveQuality quality;
    PadSampler pads;
    bool fullscreen = false;  // what the page last asked the browser for
};

void resizeCanvas(Page& p) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    p.ratio = std::max(emscripten_get_device_pixel_ratio(), 0.5) * p.quality.current().detail.scale;
    p.width = std::max(1, static_cast<int>(cssW * p.ratio + 0.5));
    p.height = std::max(1, static_cast<int>(cssH * p.ratio + 0.5));
    emscripten_set_canvas_element_size(kCanvas, p.width, p.height);
    p.engine->platform().setScreenSize(p.width, p.height);
}

// Multisampling and lean shading are the renderer's; a coarser level shrinks the canvas's drawing
// buffer, which the page stretches over the window. Shrinking the drawing buffer, not a buffer of the
// renderer's, is what pays in a browser that rasterizes in software: its cost per frame rises
// steeply with the drawing buffer's size, whatever is drawn into it.
void applyQuality(Page& p) {
    p.renderer->setDetail(p.quality.current().detail);
    resizeCanvas(p);
}

glm::vec2 toPixels(const Page& p, long cssX, long cssY) {
    return {static_cast<float>(static_cast<double>(cssX) * p.ratio),
            static_cast<float>(static_cast<double>(cssY) * p.ratio)};
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* user) {
    resizeCanvas(*static_cast<Page*>(user));
    return EM_FALSE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    Input& in = static_cast<Page*>(user)->engine->input();
    const auto key = mapKey(*e);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (key && !e->repeat) in.pressKey(*key);
        // One printable character (the browser names other keys with words: "Shift", "Enter").
        const size_t n = std::strlen(e->key);
        const bool printable = n > 0 && (n == 1 || static_cast<unsigned char>(e->key[0]) >= 0x80) && !e->ctrlKey &&
                               !e->metaKey && !e->altKey;
        if (printable) in.type(e->key);
    } else if (key) {
        in.releaseKey(*key);
    }
    // Space and the arrows would scroll the page; Backspace and Tab would leave it.
    return key.has_value() ? EM_TRUE : EM_FALSE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    Page& p = *static_cast<Page*>(user);
    Input& in = p.engine->input();
    // Client coordinates: the canvas fills the window from its top-left corner, and an up outside
    // the canvas (on the window) has no target of its own.
    const glm::vec2 at = toPixels(p, e->clientX, e->clientY);
    // The page numbers the middle button 1 and the right one 2; the engine the other way round.
    const int button = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            in.mouseMove(at);
            break;
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (button >= 0) in.mouseDown(at, button);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (button >= 0) in.mouseUp(at, button);
            break;
        default:
            break;
    }
    return EM_TRUE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void* user) {
    // Browsers report pixels (or lines); the GUI counts notches of about 100 pixels, up positive.
    const double scale =
        e->deltaMode == DOM_DELTA_PIXEL ? 1.0 / 100.0 : (e->deltaMode == DOM_DELTA_LINE ? 1.0 / 3.0 : 1.0);
    static_cast<Page*>(user)->engine->input().wheel(static_cast<float>(-e->deltaY * scale));
    return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    Page& p = *static_cast<Page*>(user);
    Input& in = p.engine->input();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const glm::vec2 at = toPixels(p, t.clientX, t.clientY);
        auto it = p.fingers.find(t.identifier);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART || it == p.fingers.end()) {
            if (type != EMSCRIPTEN_EVENT_TOUCHSTART && it == p.fingers.end()) continue;
            it = p.fingers.insert_or_assign(t.identifier, p.nextFinger++).first;
            in.touch(it->second, TouchPhase::Began, at);
            continue;
        }
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            in.touch(it->second, TouchPhase::Moved, at);
        } else {
            in.touch(it->second, TouchPhase::Ended, at);
            p.fingers.erase(it);
        }
    }
    // Touches handled here must not also arrive as mouse clicks.
    return EM_TRUE;
}

void frame(void* user);

// The page is away from the player: keys held would stay down for ever, and a flying run pauses.
// A hidden page gets no more animation frames, so one frame runs now for the pause to land.
void lookAway(Page& p, bool runFrameNow) {
    Input& in = p.engine->input();
    in.releaseAll();
    in.focus(false);
    if (runFrameNow) frame(&p);
}

EM_BOOL onFullscreenChange(int, const EmscriptenFullscreenChangeEvent* e, void* user) {
    Page& p = *static_cast<Page*>(user);
    // The browser's own ways out (Escape, F11) count as the player's choice.
    p.fullscreen = e->isFullscreen;
    p.engine->platform().setFullscreen(e->isFullscreen);
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
    lookAway(*static_cast<Page*>(user), false);
    return EM_FALSE;
}

EM_BOOL onFocus(int, const EmscriptenFocusEvent*, void* user) {
    static_cast<Page*>(user)->engine->input().focus(true);
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    Page& p = *static_cast<Page*>(user);
    if (e->hidden) lookAway(p, true);
    else p.engine->input().focus(true);
    return EM_FALSE;
}

// clang-format off
// pagehide has no html5 binding: a small listener calls back into the page.
EM_JS(void, vollary_listen_pagehide, (void* page), {
    globalThis.addEventListener('pagehide', function() { _vollary_page_hidden(page); });
});
// clang-format on


// clang-format off
// The page's own frame timer: the test and the page read these. Besides the rate, where the page's
// own time of a frame goes (the game's update, the draw calls' submission; the browser draws them
// afterwards), averaged over the same frames.
EM_JS(void, vollary_page_frame_drawn, (double frame, double startupMs, double updateMs, double drawMs,
                                       double drawCalls, double lights, const char* quality), {
    var s = globalThis.vollaryStats || (globalThis.vollaryStats = { frames: 0, firstFrameMs: -1, times: [], phases: [] });
    var now = performance.now();
    s.frames = frame;
    // From the start of navigation, as the browser counts its own timings.
    if (frame === 1) {
        s.firstFrameMs = now;
        s.mainMs = now - startupMs;  // when the game's own code began, after the page and its code loaded
    }
    s.times.push(now);
    s.phases.push([updateMs, drawMs]);
    if (s.times.length > 240) { s.times.shift(); s.phases.shift(); }
    if (s.times.length > 1) s.fps = (s.times.length - 1) * 1000 / (now - s.times[0]);
    var u = 0, d = 0;
    for (var i = 0; i < s.phases.length; ++i) { u += s.phases[i][0]; d += s.phases[i][1]; }
    s.updateMs = u / s.phases.length;
    s.drawMs = d / s.phases.length;
    s.drawCalls = drawCalls;
    s.lights = lights;
    s.quality = UTF8ToString(quality);
});
// clang-format on

Page* gPage = nullptr;

// The renderer of a watched replay's engine, made on its first frame.
View* otherView(Page& p, Engine& e) {
    auto it = p.others.find(&e);
    if (it != p.others.end()) return &it->second;
    View v;
    v.renderer = std::make_unique<GlRenderer>(e.world());
    v.overlays = std::make_unique<OverlayTracker>(e.world());
    std::string error;
    if (!v.renderer->init(true, error)) {
        std::fprintf(stderr, "vollary: the WebGL renderer could not start: %s\n", error.c_str());
        return nullptr;
    }
    v.renderer->setDetail(p.quality.current().detail);
    return &p.others.emplace(&e, std::move(v)).first->second;
}

void frame(void* user) {
    Page& p = *static_cast<Page*>(user);
    Engine& engine = *p.engine;
    if (engine.platform().quitRequested()) {
        emscripten_cancel_main_loop();
        return;
    }
    const double now = emscripten_get_now();
    const double wall = p.frame == 0 ? 1.0 / 60.0 : (now - p.lastMs) / 1000.0;
    const double dt = p.options.fixedStep > 0 ? p.options.fixedStep : p.clock.next(wall);
    if (p.frame > 0 && !gPinnedQuality && p.quality.frame((now - p.lastMs) / 1000.0)) applyQuality(p);
    p.lastMs = now;
    p.pads.sample(engine.input());
    // The controls screen asked for the other mode: the browser grants it within the next input
    // event (a key or a click), as it only lets a player's gesture change it.
    if (const bool want = engine.platform().fullscreen(); want != p.fullscreen) {
        p.fullscreen = want;
        if (want) emscripten_request_fullscreen(kCanvas, EM_TRUE);
        else emscripten_exit_fullscreen();
    }
    if (p.options.beforeFrame) p.options.beforeFrame(engine, p.frame);
    Engine* shown = &engine;
    if (p.options.step) shown = p.options.step(engine, wall, dt);
    else engine.frame(dt);
    const double updated = emscripten_get_now();
    GlRenderer* renderer = p.renderer.get();
    OverlayTracker* overlays = p.overlays.get();
    if (shown && shown != &engine) {
        if (View* v = otherView(p, *shown)) {
            renderer = v->renderer.get();
            overlays = v->overlays.get();
        } else {
            shown = &engine;
        }
    }
    if (!shown) shown = &engine;
    renderer->renderScene(p.width, p.height, shown->time().time);
    overlays->paint(renderer->canvas(), p.width, p.height);
    paintGui(renderer->canvas(), shown->gui().drawList());
    renderer->flush2D(p.width, p.height);
    ++p.frame;
    if (p.frame == 1) gStartupSeconds = (emscripten_get_now() - gProcessStartMs) / 1000.0;
    const GlRenderer::Stats& st = renderer->stats();
    vollary_page_frame_drawn(static_cast<double>(p.frame), gStartupSeconds * 1000.0, updated - now,
                             emscripten_get_now() - updated, static_cast<double>(st.drawCalls),
                             static_cast<double>(st.lightsShaded), p.quality.current().name.data());
    if (p.options.frames > 0 && p.frame >= static_cast<uint64_t>(p.options.frames)) emscripten_cancel_main_loop();
}

}  // namespace

// clang-format off
EM_JS(void, vollary_open_address, (const char* url), {
    var u = UTF8ToString(url);
    if (/^(https?|mailto):/i.test(u)) globalThis.open(u, '_blank', 'noopener');
});
// clang-format on

void openExternally(const std::string& url) { vollary_open_address(url.c_str()); }

void forgetEngine(Engine& engine) {
    if (gPage) gPage->others.erase(&engine);
}

void markProcessStart() { gProcessStartMs = emscripten_get_now(); }
bool pressVirtualController(PadButton, bool) { return false; }
bool moveVirtualController(PadAxis, float) { return false; }

bool pinPageQuality(const std::string& levelName) {
    const auto level = qualityLevelNamed(levelName);
    if (!level) return false;
    gPinnedQuality = level;
    return true;
}
double startupSeconds() { return gStartupSeconds; }

extern "C" EMSCRIPTEN_KEEPALIVE void vollary_page_hidden(void* page) {
    lookAway(*static_cast<Page*>(page), true);
}

int runWindowed(Engine& engine, const WindowOptions& options) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.depth = EM_TRUE;
    // Multisampling is the renderer's own, in its scene buffer, so the page can drop it when slow.
    attrs.antialias = EM_FALSE;
    attrs.alpha = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attrs);
    if (context <= 0) {
        std::fprintf(stderr, "vollary: this browser cannot give the page a WebGL 2 context\n");
        return 3;
    }
    emscripten_webgl_make_context_current(context);

    // Lives as long as the page: the main loop below never returns to the caller.
    auto* page = new Page;
    gPage = page;
    page->engine = &engine;
    page->options = options;
    page->renderer = std::make_unique<GlRenderer>(engine.world());
    // Bodies are drawn between their physics steps, so motion is smooth at any refresh rate.
    page->renderer->setDrawOffsets([&engine](const SceneObject& o) { return engine.physics().drawOffset(o); });
    page->overlays = std::make_unique<OverlayTracker>(engine.world());
    if (gPinnedQuality) page->quality = AdaptiveQuality({}, *gPinnedQuality);
    // The start level first, so only the programs it draws with are built before the first frame.
    page->renderer->setDetail(page->quality.current().detail);
    std::string error;
    if (!page->renderer->init(true, error)) {
        std::fprintf(stderr, "vollary: the WebGL renderer could not start: %s\n", error.c_str());
        return 1;
    }
    applyQuality(*page);

    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_FALSE, onResize);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_TRUE, onKey);
    emscripten_set_mousedown_callback(kCanvas, page, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, page, EM_TRUE, onMouse);
    emscripten_set_wheel_callback(kCanvas, page, EM_TRUE, onWheel);
    emscripten_set_touchstart_callback(kCanvas, page, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, page, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, page, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, page, EM_TRUE, onTouch);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_TRUE, onBlur);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, page, EM_TRUE, onFocus);
    emscripten_set_visibilitychange_callback(page, EM_TRUE, onVisibility);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, page, EM_TRUE, onFullscreenChange);
    vollary_listen_pagehide(page);

    // Frames follow the browser's animation frames; the call does not return.
    emscripten_set_main_loop_arg(frame, page, 0, EM_TRUE);
    return 0;
}

}  // namespace vollary
