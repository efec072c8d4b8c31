#include "engine/render/window_app_runner.h"

#include <iostream>

#include "engine/render/window_app.h"
#include "engine/runtime/engine.h"

namespace vollary {

int runWindowedGame(const RunnerOptions& o, const GameDefinition& game) {
    Script script;
    if (!prepareRun(o, game, script)) return 2;
    RunnerOptions eo = o;
    if (!o.screenSet) {
        eo.screenWidth = 1280;
        eo.screenHeight = 720;
    }
    std::unique_ptr<Engine> engine;
    try {
        engine = makeEngine(eo, game);
    } catch (const std::exception& e) {
        std::cerr << "vollary: " << e.what() << "\n";
        return 1;
    }
    // In a window, links open in the system's browser or mail program; screenshot runs open nothing.
    if (o.screenshotPath.empty())
        engine->platform().setOpener(&openExternally);
    engine->openScene(o.scene.empty() ? game.firstScene : o.scene);

    WindowOptions w;
    w.width = eo.screenWidth;
    w.height = eo.screenHeight;
    w.fullscreen = o.fullscreen;
    w.screenshotPath = o.screenshotPath;
    if (!o.screenshotPath.empty() || o.framesSet) w.frames = o.frames;
    if (o.dtSet) w.fixedStep = o.dt;
    // The browser's frame loop outlives this call's stack, so what the frames share lives on the heap.
    struct Shared {
        explicit Shared(Script s) : session(std::move(s)) {}
        ScenarioSession session;
        std::string failure;
        int frames = -1;
    };
    auto shared = std::make_shared<Shared>(std::move(script));
    shared->frames = w.frames;
    w.beforeFrame = [shared](Engine& e, uint64_t frame) {
        if (!shared->failure.empty()) return;
        try {
            shared->session.beforeFrame(e, static_cast<int>(frame));
        } catch (const ScriptError& err) {
            shared->failure = err.what();
            e.platform().quit();
        }
    };
    engine->afterFrame = [shared](Engine& e) {
        const bool last = shared->frames > 0 && static_cast<int>(e.time().frame) >= shared->frames;
        shared->session.afterFrame(e, last);
    };
    const int status = runWindowed(*engine, w);
    if (!shared->failure.empty()) {
        std::cerr << "vollary: " << shared->failure << "\n";
        return 2;
    }
    if (!o.dumpPath.empty() && !shared->session.writeDump(o.dumpPath)) {
        std::cerr << "vollary: cannot write the dump to " << o.dumpPath << "\n";
        return 1;
    }
    return status;
}

}  // namespace vollary
