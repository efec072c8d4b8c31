#include "engine/render/window_app_runner.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <iostream>

#include "engine/audio/audio_system.h"
#include "engine/render/window_app.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "engine/runtime/replay_recorder.h"
#include "engine/runtime/replay_watch.h"

namespace vollary {

namespace {
// A stored size outside these is not one a player left the window at.
constexpr int kMinWindowSide = 160, kMaxWindowSide = 16384;
}  // namespace

int runWindowedGame(const RunnerOptions& o, const GameDefinition& game) {
    Script script;
    if (!prepareRun(o, game, script)) return 2;
    std::string replayBytes;
    if (!o.replayPath.empty()) {
        // Checked before a window opens, so a file the game refuses says so in one line.
        Replay replay;
        if (!loadReplayOption(o, game, replay)) return 2;
        replayBytes = packReplay(replay);
    }
    RunnerOptions eo = o;
    if (!o.screenSet) {
        eo.screenWidth = 1280;
        eo.screenHeight = 720;
    }
    // A player's terminal shows start-up lines and errors only; the log goes to a file in the data
    // dir, and --verbose brings it back to the terminal.
    eo.quiet = true;
    std::unique_ptr<Engine> engine;
    try {
        engine = makeEngine(eo, game);
    } catch (const std::exception& e) {
        std::cerr << "vollary: " << e.what() << "\n";
        return 1;
    }
    Log& log = engine->log();
    log.setEcho(o.verbose && !o.quiet);
    log.setEchoErrors(!o.quiet);
    // Only a dump reads the kept lines; a long session must not pile them up.
    log.setKeep(!o.dumpPath.empty());
    const std::filesystem::path logFile =
        (o.dataDir ? std::filesystem::path(*o.dataDir) : defaultDataDir()) / "vollary.log";
    constexpr std::uintmax_t kLogFileBytes = 1 << 20;
    if (!log.setFile(logFile, kLogFileBytes)) log.error("vollary: cannot write the log file " + logFile.string());
    else if (!o.quiet && !o.verbose)
        std::cerr << "vollary: the log is in " << logFile.string() << " (--verbose shows it here)\n";
    // In a window, links open in the system's browser or mail program; screenshot runs open nothing.
    if (o.screenshotPath.empty()) engine->platform().setOpener(&openExternally);
    // Every run is recorded as it is played, so the game can keep the ones worth watching again.
    const std::string first = o.scene.empty() ? game.firstScene : o.scene;
    // Declared after the engine, so it goes first.
    auto recorder = std::make_unique<ReplayRecorder>(*engine, ReplayRecorder::Options{game.version, !o.recordPath.empty()});
    recorder->beginAt(first);
    engine->openScene(first);

    WindowOptions w;
    w.width = eo.screenWidth;
    w.height = eo.screenHeight;
    w.fullscreen = o.fullscreen;
    // A player's window opens as it was left: its size (unless --screen says) and fullscreen.
    // Screenshots keep their own size.
    if (o.screenshotPath.empty()) {
        const StoredSettings& kept = engine->settings();
        const int kw = kept.getInt(window_keys::Width, 0), kh = kept.getInt(window_keys::Height, 0);
        if (!o.screenSet && kw >= kMinWindowSide && kh >= kMinWindowSide && kw <= kMaxWindowSide &&
            kh <= kMaxWindowSide) {
            w.width = kw;
            w.height = kh;
        }
        if (!o.fullscreen) w.fullscreen = kept.getInt(window_keys::Fullscreen, 0) != 0;
        w.keepWindowState = true;
    }
    w.screenshotPath = o.screenshotPath;
    if (!o.screenshotPath.empty() || o.framesSet) w.frames = o.frames;
    if (o.dtSet) w.fixedStep = o.dt;
    // The next start links its shaders from what this one compiled.
    w.programCacheDir = ((o.dataDir ? std::filesystem::path(*o.dataDir) : defaultDataDir()) / "shaders").string();
    // The browser's frame loop outlives this call's stack, so what the frames share lives on the heap.
    struct Shared {
        Shared(Script s, const GameDefinition& game) : session(std::move(s)), watch(game, true) {}
        ScenarioSession session;
        ReplayWatch watch;
        std::string failure;
        int frames = -1;
        bool audioOpened = false;
        bool replayOnly = false;  // --replay: the window shows the replay, then closes
    };
    auto shared = std::make_shared<Shared>(std::move(script), game);
    if (!o.tracePath.empty() && !shared->session.openTrace(o.tracePath, game.runState)) {
        std::cerr << "vollary: cannot write the trace to " << o.tracePath << "\n";
        return 2;
    }
    shared->frames = w.frames;
    // A test's controller: the script's pad events press the buttons of a virtual SDL controller.
    if (const char* v = std::getenv("VOLLARY_VIRTUAL_CONTROLLER"); v && std::string_view(v) == "1") {
        w.virtualController = true;
        shared->session.padRoute = [](const ScriptEvent& e) {
            return e.kind == ScriptEvent::Kind::Pad ? pressVirtualController(static_cast<PadButton>(e.touchId), e.down)
                                                    : moveVirtualController(static_cast<PadAxis>(e.touchId), e.at.x);
        };
    }
    shared->watch.attach(*engine);
    shared->watch.beforeEngineGoes = [](Engine& e) { forgetEngine(e); };
    // A watched replay has its own sound; the game's is silent meanwhile.
    shared->watch.engineMade = [live = engine.get()](Engine& e) {
        live->audio().setMasterVolume(0.f);
        e.audio().openDevice();
    };
    if (!replayBytes.empty()) {
        std::string why;
        if (!shared->watch.start(replayBytes, why)) {
            std::cerr << "vollary: " << why << "\n";
            return 2;
        }
        shared->replayOnly = true;
    }
    w.step = [shared](Engine& live, double wall, double dt) -> Engine* {
        if (shared->watch.play(live, wall)) return shared->watch.engine();
        if (shared->replayOnly) {
            live.platform().quit();
            return &live;
        }
        live.audio().setMasterVolume(1.f);
        live.frame(dt);
        return &live;
    };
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
        // The sound device opens once the first frame is on the screen (opening it takes a while),
        // after the scene's start hooks have applied the stored mute: a muted game is silent from
        // its first sample. No device, or none that opens: one line says so and the game goes on
        // silent.
        if (!shared->audioOpened && e.time().frame >= 2) {
            shared->audioOpened = true;
            e.audio().openDevice();
        }
        const bool last = shared->frames > 0 && static_cast<int>(e.time().frame) >= shared->frames;
        shared->session.afterFrame(e, last);
    };
    const int status = runWindowed(*engine, w);
    if (!shared->failure.empty()) {
        std::cerr << "vollary: " << shared->failure << "\n";
        return 2;
    }
    if (!o.recordPath.empty()) {
        std::string why;
        if (!writeReplayFile(o.recordPath, recorder->session(), why)) {
            std::cerr << "vollary: " << why << "\n";
            return 1;
        }
    }
    if (!o.dumpPath.empty() && !shared->session.writeDump(o.dumpPath)) {
        std::cerr << "vollary: cannot write the dump to " << o.dumpPath << "\n";
        return 1;
    }
    return status;
}

}  // namespace vollary
