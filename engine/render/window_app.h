#pragma once
// The game in a window: an SDL window with an OpenGL 3.3 core context, SDL input fed into the
// engine, one engine frame per drawn frame.
//
//   WindowOptions w;
//   w.screenshotPath = "shot.png"; w.frames = 30;   // draw 30 frames, save the last, return 0
//   return runWindowed(engine, w);
//
// Without a display it prints one line to stderr that suggests --headless and returns 3.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/input/input.h"

namespace vollary {

class Engine;

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string screenshotPath;
    int frames = -1;  // -1 = until closed
    // Above 0: every frame steps the game by exactly this much, whatever the wall clock says, and
    // frames are shown no faster than that (screenshots excepted).
    double fixedStep = 0;
    std::function<void(Engine&, uint64_t frame)> beforeFrame;
    // One frame of the program, `dt` being the frame time the wall clock's `wallSeconds` came to;
    // returns the engine to draw (a watched replay's, or the game's). Without one the engine runs
    // the frame and is drawn.
    std::function<Engine*(Engine& engine, double wallSeconds, double dt)> step;
    // Prints the time from process start to the first drawn frame and how the shader programs were
    // built (also with VOLLARY_STARTUP_TIME=1).
    bool printStartupTime = false;
    std::string title = "Vollary";
    // Wait for the display between frames; screenshots never wait.
    bool vsync = true;
    // Attaches a virtual game controller through SDL (for tests): pressVirtualController then
    // presses its buttons, which reach the game the way a real controller's do.
    bool virtualController = false;
    // Stores the window's size when it is resized and whether it is fullscreen when that changes
    // (window_keys in platform.h), for the next start.
    bool keepWindowState = false;
    // Where linked shader programs are kept between runs (empty: compiled at every start).
    std::string programCacheDir;
};

// Returns 0 when the window was closed or the frames were drawn, 3 without a display, 1 when the
// GL context or the screenshot failed.
int runWindowed(Engine& engine, const WindowOptions& options);

// Presses or lets go a button, or moves an axis, of the window's virtual controller; false when
// there is none (WindowOptions::virtualController), or in the browser.
bool pressVirtualController(PadButton button, bool down);
bool moveVirtualController(PadAxis axis, float value);

// The window draws an engine it is handed with a renderer of its own; before that engine goes, the
// renderer must (a watched replay's engine).
void forgetEngine(Engine& engine);

// Opens an address in the system's browser or mail program (a new tab in the browser build).
void openExternally(const std::string& url);

// Marks the start of the process for the start-up measurement; call first thing in main.
// Without a call, the time is counted from when the program's libraries were loaded.
void markProcessStart();
// Seconds from that mark to the first drawn frame of the last runWindowed, or a negative value
// when no frame has been drawn yet.
double startupSeconds();

#if defined(__EMSCRIPTEN__)
// The page draws its 3D view as finely as its frame rate allows (see AdaptiveQuality); a named level
// of qualityLevels() pins it instead. False for a name that is none of them. Call before runWindowed.
bool pinPageQuality(const std::string& levelName);
#endif

}  // namespace vollary
