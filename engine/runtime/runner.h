#pragma once
// The programs' shared start-up (options, data dir, engine set-up) and the headless scenario runner.
#include <cstdint>
#include <functional>
#include <memory>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/platform/platform.h"
#include "engine/runtime/scenario.h"

namespace vollary {

class Engine;

struct RunnerOptions {
    bool headless = false;
    std::string scene;  // empty: the game's first scene
    int frames = 600;
    bool framesSet = false;
    double dt = 1.0 / 60.0;
    bool dtSet = false;  // in a window or page: every frame steps exactly dt
    std::optional<uint64_t> seed;
    int screenWidth = 1080, screenHeight = 1920;
    bool screenSet = false;
    std::optional<PlatformKind> platform;
    std::optional<std::string> dataDir;
    std::optional<std::string> rankingUrl;
    std::optional<std::string> deviceId;
    std::string scriptPath;
    std::string dumpPath;
    std::string recordPath;  // write the run's replay here
    std::string replayPath;  // play this replay
    std::string tracePath;   // one line per frame: the run's state
    bool autopilot = false;
    int httpFrames = 1;  // headless: frames from a request's start to its hand-over
    bool quiet = false;
    // Windowed: the log goes to stderr as well as to its file, and debug readouts show.
    bool verbose = false;
    // Windowed only.
    bool fullscreen = false;
    std::string screenshotPath;
    bool help = false;
};

// What the game says of the run in progress, frame by frame: where its player's object is and how
// it moves, the score so far, and whether the run has ended. Replays are checked against it, and
// --trace writes it.
struct RunState {
    bool present = false;  // the scene has a player's object
    glm::vec3 position{0.f}, velocity{0.f}, euler{0.f};
    int score = 0;
    bool ended = false;  // stopped: crashed, or the level completed
};

// What the game adds to the engine: its scenes, the ranking address and the autopilot.
struct GameDefinition {
    std::string firstScene;
    // The game's version: a replay names it, and one of another version is refused.
    std::string version;
    std::function<void(Engine&)> registerScenes;
    // Scenes only the headless runner offers (its own test scene); the windowed game never has them.
    std::function<void(Engine&)> registerRunnerScenes;
    std::function<void(const std::string& url)> setRankingUrl;
    std::function<void(Engine&)> enableAutopilot;  // called after every scene load
    // Called after every scene a watched replay builds: the game marks it as a replay.
    std::function<void(Engine&)> decorateReplay;
    std::function<RunState(Engine&)> runState;
};

// False with a one-line reason for unknown or malformed options.
bool parseRunnerOptions(const std::vector<std::string>& args, RunnerOptions& out, std::string& error);
std::string runnerUsage();

// One --trace line: {"frame", "scene", and with a player's object "position", "velocity", "euler",
// "score", "ended"}; numbers exact (they read back to the same bits).
std::string traceLine(Engine& engine, const RunState& state);

// Runs the scenario; returns the exit status of the contract (0, 1 or 2).
int runHeadless(const RunnerOptions& options, const GameDefinition& game);

// Feeds a script into a running engine frame by frame and collects the snapshots; shared by the
// headless runner and the window. beforeFrame throws ScriptError for an event that cannot apply.
class ScenarioSession {
public:
    // Without a dump to write, no snapshot is taken: a long run would hold the whole world in JSON.
    explicit ScenarioSession(Script script, bool takeSnapshots = true);
    // Beside a replay a script only observes: its input and its clicks are left out (the replay
    // brings its own), and prepareRun refuses one that would change the run.
    void observeOnly() { observeOnly_ = true; }
    void beforeFrame(Engine& engine, int frame);
    // Where the script's pad and padAxis events go instead of straight into the input (a window's
    // virtual controller); an event it returns false for goes into the input.
    std::function<bool(const ScriptEvent&)> padRoute;
    void afterFrame(Engine& engine, bool lastFrame);
    bool writeDump(const std::string& path) const;
    // --trace: after every frame one line of the run's state.
    bool openTrace(const std::string& path, std::function<RunState(Engine&)> state);
    size_t snapshotCount() const { return snapshots_.size(); }

private:
    Script script_;
    size_t next_ = 0;
    bool wantDump_ = false;
    bool takeSnapshots_ = true;
    bool observeOnly_ = false;
    std::vector<std::pair<int, glm::vec2>> pendingUps_;  // clicks release one frame later
    std::shared_ptr<std::ofstream> trace_;
    std::function<RunState(Engine&)> traceState_;
    std::vector<Json> snapshots_;
};

// A one-line reason when the first scene is not one the game can open.
std::optional<std::string> checkScene(const RunnerOptions& options, const GameDefinition& game);
// Loads the script and checks the first scene before anything is written; false after one line
// on stderr saying what is wrong (the caller exits with 2).
bool prepareRun(const RunnerOptions& options, const GameDefinition& game, Script& script);

// The engine for a run: data dir, settings, device identity, platform, screen, seed, scenes.
// A data dir that cannot be written leaves the session in memory, said in the run's log.
std::unique_ptr<Engine> makeEngine(const RunnerOptions& options, const GameDefinition& game);

struct Replay;
// The engine that plays a replay: the replay's platform, screen and stored values, in memory (it
// keeps nothing), with the game's scenes (and the runner's, headless).
// A watched replay takes the watching game's device identifier, so its lines and dumps mask the
// player's token as the game's own do (none of its requests goes out).
std::unique_ptr<Engine> makeReplayEngine(const Replay& replay, const GameDefinition& game, bool headless,
                                         const std::string& deviceId = {});
// Loads --replay's file for the game; false after one line on stderr (the caller exits with 2).
bool loadReplayOption(const RunnerOptions& options, const GameDefinition& game, Replay& replay);
// Applies a replay's recorded set or settings event.
void applyRecordedAction(Engine& engine, const std::string& json);
// Writes a replay's file whole (a temporary file renamed into place); false with a reason.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error);

}  // namespace vollary
