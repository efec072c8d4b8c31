// Runs recorded in-process, the game's own way (the runner's engine, a script, the autopilot, frame
// times of a wall clock), then played back from their replay's bytes: the bird is the same to the
// last bit in every frame, and the comparison does notice a flap moved by one frame or dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/runtime/engine.h"
#include "engine/runtime/replay.h"
#include "engine/runtime/replay_check.h"
#include "engine/runtime/replay_player.h"
#include "engine/runtime/replay_recorder.h"
#include "engine/runtime/runner.h"
#include "engine/runtime/scenario.h"
#include "engine/settings/kept_files.h"
#include "game/replays/run_keeper.h"
#include "game/scenes/game_definition.h"
#include "tests/support/headless_run.h"

using namespace vollary;
using vollary::test::TempDir;

namespace {

struct Frame {
    std::string scene;
    RunState state;
};

bool sameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameFrame(const Frame& a, const Frame& b) {
    return a.scene == b.scene && a.state.present == b.state.present && sameBits(a.state.position, b.state.position) &&
           sameBits(a.state.velocity, b.state.velocity) && sameBits(a.state.euler, b.state.euler) &&
           a.state.score == b.state.score && a.state.ended == b.state.ended;
}

std::string describe(const Frame& f) {
    char text[256];
    std::snprintf(text, sizeof text, "%s (%.9g, %.9g) v (%.9g, %.9g) tilt %.9g tubes %d%s", f.scene.c_str(),
                  f.state.position.x, f.state.position.y, f.state.velocity.x, f.state.velocity.y, f.state.euler.z,
                  f.state.score, f.state.ended ? " ended" : "");
    return text;
}

// The first frame in which two runs differ, or -1.
long firstDifference(const std::vector<Frame>& a, const std::vector<Frame>& b, size_t from = 0) {
    const size_t n = std::min(a.size() - from, b.size());
    for (size_t k = 0; k < n; ++k)
        if (!sameFrame(a[from + k], b[k])) return static_cast<long>(k);
    return a.size() - from == b.size() ? -1 : static_cast<long>(n);
}

struct Case {
    const char* name;
    const char* scene;
    int frames;
    uint64_t seed;
    bool autopilot;
    const char* script;
    // Frame times as a window hands them over: whole ticks of 1/1024 s around this rate, or 0 for
    // the runner's fixed 1/60 s.
    int hertz;
};

struct LiveRun {
    std::vector<Frame> frames;
    std::string session;  // the replay of the whole run
    std::string kept;     // the game's kept best arcade run, when it kept one
};

// A wall clock at `hertz` with the jitter of a real one, in ticks: the same every time.
double tickTime(int hertz, int frame) {
    const double mean = 1024.0 / hertz;
    const int wobble[] = {0, 1, -1, 0, 0, 2, -1, 0, -1, 1, 0, 0, -2, 1};
    return std::max(0.0, std::floor(mean + 0.5) + wobble[frame % 14]) / 1024.0;
}

LiveRun recordLive(const Case& c, const std::string& dataDir) {
    RunnerOptions o;
    o.headless = true;
    o.seed = c.seed;
    o.quiet = true;
    o.dataDir = dataDir;
    o.autopilot = c.autopilot;
    const GameDefinition game = vollaryGame();
    auto engine = makeEngine(o, game);
    engine->http().setHandOverFrames(1);
    LiveRun run;
    {
        ReplayRecorder recorder(*engine, {game.version, true});
        ScenarioSession session(parseScript(c.script), false);
        recorder.beginAt(c.scene);
        engine->openScene(c.scene);
        for (int f = 0; f < c.frames; ++f) {
            session.beforeFrame(*engine, f);
            engine->frame(c.hertz ? tickTime(c.hertz, f) : 1.0 / 60.0);
            run.frames.push_back({engine->sceneName(), vollaryRunState(*engine)});
        }
        run.session = packReplay(recorder.session());
        if (auto kept = replays::bestArcadeRun(*engine)) run.kept = *kept;
    }
    return run;
}

std::vector<Frame> replayed(const std::string& bytes, ReplayCheck* out = nullptr) {
    std::vector<Frame> frames;
    const GameDefinition game = vollaryGame();
    ReplayCheck c = checkReplay(bytes, game);
    // The frames themselves, with the scene, from a second pass that watches every frame.
    Replay r;
    std::string why;
    EXPECT_TRUE(unpackReplay(bytes, game.version, r, why)) << why;
    auto engine = makeReplayEngine(r, game, true);
    ReplayPlayer player(r);
    player.onAction = applyRecordedAction;
    EXPECT_TRUE(player.start(*engine));
    while (!player.finished()) {
        player.step(*engine);
        frames.push_back({engine->sceneName(), vollaryRunState(*engine)});
    }
    if (out) *out = c;
    return frames;
}

const char* kMenuToTwoRuns = R"([
    {"frame": 5, "click": "Start Game"}, {"frame": 10, "click": "Play Arcade"},
    {"frame": 60, "key": "space", "action": "down"}, {"frame": 62, "key": "space", "action": "up"},
    {"frame": 90, "mouse": "down", "at": [300, 700]}, {"frame": 91, "mouse": "up", "at": [300, 700]},
    {"frame": 400, "click": "Try again"},
    {"frame": 430, "touch": "began", "id": 4, "at": [500, 900]}, {"frame": 433, "touch": "ended", "id": 4, "at": [500, 900]},
    {"frame": 450, "key": "space", "action": "down"}, {"frame": 452, "key": "space", "action": "up"},
    {"frame": 480, "key": "space", "action": "down"}, {"frame": 482, "key": "space", "action": "up"},
    {"frame": 520, "settings": {"PitchOn": 0}},
    {"frame": 540, "key": "space", "action": "down"}, {"frame": 541, "key": "space", "action": "up"}
])";

// A controller and the window's focus: A flaps, Start pauses, the focus goes and comes back, the stick
// moves the menu's focus and A presses the focused button.
const char* kControllerRun = R"([
    {"frame": 30, "pad": "a", "action": "down"}, {"frame": 31, "pad": "a", "action": "up"},
    {"frame": 60, "padAxis": "righttrigger", "value": 0.9}, {"frame": 80, "padAxis": "righttrigger", "value": 0},
    {"frame": 90, "pad": "start", "action": "down"}, {"frame": 91, "pad": "start", "action": "up"},
    {"frame": 110, "pad": "b", "action": "down"}, {"frame": 111, "pad": "b", "action": "up"},
    {"frame": 130, "focus": "lost"}, {"frame": 150, "focus": "gained"},
    {"frame": 160, "padAxis": "lefty", "value": 0.8}, {"frame": 162, "padAxis": "lefty", "value": 0},
    {"frame": 190, "pad": "a", "action": "down"}, {"frame": 191, "pad": "a", "action": "up"}
])";

const Case kCases[] = {
    {"ArcadeAutopilot", "Zintaro", 3000, 5, true, "[]", 0},
    {"ArcadeAutopilotAt144Hz", "Zintaro", 4000, 11, true, "[]", 144},
    {"MenuToTwoArcadeRunsAt60Hz", "StartMenu", 900, 3, false, kMenuToTwoRuns, 60},
    {"AdventureLevelAutopilot", "1-2", 2500, 8, true, "[]", 0},
    {"AdventureLevelAt90Hz", "1-5", 2000, 21, true, "[]", 90},
    {"ControllerAndFocusAt60Hz", "Zintaro", 400, 6, false, kControllerRun, 60},
};

class ReplayExactness : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ReplayExactness, TheReplayGivesTheSameBirdInEveryFrame) {
    const Case& c = GetParam();
    TempDir dir;
    const LiveRun live = recordLive(c, dir.str());
    ReplayCheck check;
    const std::vector<Frame> again = replayed(live.session, &check);
    ASSERT_TRUE(check.readable) << check.error;
    ASSERT_EQ(again.size(), live.frames.size());
    const long diff = firstDifference(live.frames, again);
    ASSERT_EQ(diff, -1) << "frame " << diff << ": " << describe(live.frames[static_cast<size_t>(diff)]) << " vs "
                        << describe(again[static_cast<size_t>(diff)]);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReplayExactness, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The kept best run is cut from its scene's recording, earlier tries included: it plays to the same
// bird from the frame its scene began, and ends where and with the tubes it claims.
TEST(KeptRuns, TheBestArcadeRunReplaysFromItsSceneAndReproducesItsClaim) {
    TempDir dir;
    const LiveRun live = recordLive(kCases[2], dir.str());
    ASSERT_FALSE(live.kept.empty()) << "the game kept no best run";
    ReplayCheck check;
    const std::vector<Frame> again = replayed(live.kept, &check);
    ASSERT_TRUE(check.readable) << check.error;
    EXPECT_TRUE(check.claimHolds()) << "claimed end " << check.claim.endFrame << " tubes " << check.claim.score
                                    << ", reproduced " << (check.endFrame ? long(*check.endFrame) : -1L) << " tubes "
                                    << check.score;
    EXPECT_EQ(check.claim.mode, "arcade");
    // The scene was built in frame 11 of the session (the click's release in 11 asks, 12 builds).
    size_t start = 0;
    while (start < live.frames.size() && live.frames[start].scene != "Zintaro") ++start;
    ASSERT_LT(start, live.frames.size());
    ASSERT_LE(again.size(), live.frames.size() - start);
    for (size_t k = 0; k < again.size(); ++k)
        ASSERT_TRUE(sameFrame(live.frames[start + k], again[k]))
            << "frame " << k << ": " << describe(live.frames[start + k]) << " vs " << describe(again[k]);
}

// The comparison can fail: the same replay with one input moved by a frame, or left out, flies
// another bird.
TEST(ReplayExactness, AFlapOneFrameLateOrDroppedIsNoticed) {
    TempDir dir;
    const LiveRun live = recordLive(kCases[2], dir.str());
    const GameDefinition game = vollaryGame();
    Replay r;
    std::string why;
    ASSERT_TRUE(unpackReplay(live.session, game.version, r, why)) << why;
    auto firstSpace = [](Replay& rep) -> ReplayEvent& {
        for (ReplayEvent& e : rep.events)
            if (e.kind == ReplayEvent::Kind::KeyDown && e.code == static_cast<uint8_t>(Key::Space) && e.frame > 40)
                return e;
        throw std::runtime_error("no flap in the replay");
    };
    const std::vector<std::function<void(Replay&)>> plants = {
        [&](Replay& rep) { firstSpace(rep).frame += 1; },
        [&](Replay& rep) {
            ReplayEvent& e = firstSpace(rep);
            rep.events.erase(rep.events.begin() + (&e - rep.events.data()));
        },
    };
    for (size_t k = 0; k < plants.size(); ++k) {
        Replay changed = r;
        plants[k](changed);
        std::stable_sort(changed.events.begin(), changed.events.end(),
                         [](const ReplayEvent& a, const ReplayEvent& b) { return a.frame < b.frame; });
        const std::vector<Frame> again = replayed(packReplay(changed));
        EXPECT_NE(firstDifference(live.frames, again), -1) << "plant " << k << " went unnoticed";
    }
}
