// Pausing for a player who looks away (the window loses the focus, is minimised, the page is hidden)
// and pausing from a controller, through the same broadcaster as Escape.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless_run.h"

using namespace vollary::test;
using nlohmann::json;

namespace {

bool paused(const json& snap) { return findComponent(snap, "InGameStatus", "InGameStatus")->at("isGamePaused"); }
// Looks for the drawn "Resume" control, so the window is checked apart from the flag that paused()
// reads.
bool pauseWindow(const json& snap) { return !controlsWithText(snap, "Resume").empty(); }
double birdX(const json& snap) { return findObject(snap, "Bird")->at("position")[0]; }

struct LookAwayCase {
    const char* name;
    // A comma-separated run of script entries without the enclosing brackets; it must not be
    // empty, because the loop puts a comma straight after it.
    std::string events;  // from frame 4 on; dumps at frames 7 and 12
    bool pausedAt7, pausedAt12;
    bool gameOver;  // the bird was stopped at frame 2
};

}  // namespace

TEST(LookAway, PausesAFlyingRunAndComingBackLeavesThePauseUp) {
    // The dump at frame 7 falls between the events at 4 and 5 and those at 9 and 10, and the one
    // at 12 follows both. A second focus loss at 9 that toggled the pause would therefore show as
    // pausedAt12 false.
    const LookAwayCase cases[] = {
        {"focus lost, then back", R"({"frame": 4, "focus": "lost"}, {"frame": 9, "focus": "gained"})", true, true, false},
        {"lost and back within one frame", R"({"frame": 4, "focus": "lost"}, {"frame": 4, "focus": "gained"})", true,
         true, false},
        {"lost twice counts once",
         R"({"frame": 4, "focus": "lost"}, {"frame": 9, "focus": "lost"}, {"frame": 10, "focus": "lost"})", true, true,
         false},
        {"paused by Escape first, then lost",
         R"({"frame": 4, "key": "escape", "action": "down"}, {"frame": 5, "key": "escape", "action": "up"},
            {"frame": 9, "focus": "lost"})",
         true, true, false},
        {"controller Start pauses, B resumes",
         R"({"frame": 4, "pad": "start", "action": "down"}, {"frame": 5, "pad": "start", "action": "up"},
            {"frame": 9, "pad": "b", "action": "down"}, {"frame": 10, "pad": "b", "action": "up"})",
         true, false, false},
        {"a stopped run is left alone", R"({"frame": 4, "focus": "lost"}, {"frame": 9, "focus": "gained"})", false,
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = "[";
        // Goes in ahead of the case's events, so the bird has already stopped when the focus is
        // lost at frame 4.
        if (c.gameOver)
            script +=
                R"({"frame": 2, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "velocity", "value": 0}}, )";
        script += c.events + R"(, {"frame": 7, "dump": true}, {"frame": 12, "dump": true}])";
        // Frames count from 0, so 13 of them are needed to reach the dump at frame 12.
        auto r = runHeadless({"--scene", "Zintaro", "--frames", "13", "--ranking-url", "http://127.0.0.1:1"}, script);
        // A failure here ends the whole test, and the remaining cases do not run.
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const json& at7 = r.dump["snapshots"][0];
        const json& at12 = r.dump["snapshots"][1];
        EXPECT_EQ(paused(at7), c.pausedAt7);
        EXPECT_EQ(paused(at12), c.pausedAt12);
        EXPECT_EQ(pauseWindow(at7), c.pausedAt7);
        EXPECT_EQ(pauseWindow(at12), c.pausedAt12);
        // The controller case is left out: B resumes at frame 9, so its bird may move before 12.
        if (c.pausedAt7 && c.pausedAt12) {
            EXPECT_EQ(birdX(at7), birdX(at12)) << "a paused bird stays where it is";
        }
        if (c.gameOver) {
            EXPECT_FALSE(controlsWithText(at12, "Try again").empty()) << "the game-over window stays";
        }
    }
}
