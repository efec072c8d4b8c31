// The arcade in-game menus through the headless runner: the real scene, clicks by caption, keys.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless_run.h"

using namespace vollary::test;
using nlohmann::json;

namespace {

// Stops the bird at frame 5 as a crash does; the game-over window is up from frame 6.
std::string crashAt5(const std::string& more = "") {
    // The array is left open here, so that further events can follow before the closing bracket.
    std::string s =
        R"([{"frame": 5, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "velocity", "value": 0}})";
    // `more` holds one or more events separated by commas, without brackets. When it is empty no
    // comma is written, since a trailing one would not be valid JSON.
    if (!more.empty()) s += ", " + more;
    return s + "]";
}

// Keeps the recorded order, so comparing the whole list checks the order of the controls as well
// as their texts. Windows and spaces carry no caption of interest.
std::vector<std::string> captions(const json& snap) {
    std::vector<std::string> out;
    for (const auto& g : snap["gui"])
        if (g["kind"] != "window" && g["kind"] != "space") out.push_back(g["text"]);
    return out;
}

// Each rectangle stays a JSON array of x, y, w, h and compares directly with json::array.
std::vector<json> windows(const json& snap) {
    std::vector<json> out;
    for (const auto& g : snap["gui"])
        if (g["kind"] == "window") out.push_back(g["rect"]);
    return out;
}

// Returns a reference into the snapshot, which must outlive it. The static null value gives the
// reference something to point to when the component is absent.
const json& menuFields(const json& snap) {
    const json* c = findComponent(snap, "Bird", "InGameGUIManager");
    static const json none;
    return c ? *c : none;
}

// Takes the first control with that caption. -1 matches no expected size, so a missing caption
// fails the comparison instead of indexing an empty list.
int fontOf(const json& snap, const std::string& caption) {
    auto c = controlsWithText(snap, caption);
    return c.empty() ? -1 : c[0]["style"]["fontSize"].get<int>();
}

struct ScreenCase {
    // Handed to the runner as it stands, as width x height.
    std::string screen;
    json window;  // x, y, w, h of the game-over window
};

TEST(InGameMenusScenario, GameOverWindowPerScreen) {
    // Proportions of the scene: 98 % wide in portrait; in landscape what one-line captions need;
    // never so high that the tube counter's strip at the bottom is covered.
    const ScreenCase cases[] = {
        {"1080x1920", json::array({11, 66, 1058, 1324})},
        {"320x480", json::array({3, 8, 313, 408})},
        // 2048 x 1536: 86 % of 2048 is 1761 wide, 71 % of 1536 is 1090 high.
        {"2048x1536", json::array({143, 49, 1761, 1090})},
    };
    // The widths are cut to whole pixels and then centred: 98 % of 1080 is 1058, at (1080 - 1058)
    // / 2 = 11; 98 % of 320 is 313, at x = 3; and 1761 of 2048 starts at 143.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // Eight frames are enough: the bird stops at frame 5, and the last snapshot shows the
        // window already open.
        auto r = runHeadless({"--scene", "Zintaro", "--frames", "8", "--screen", c.screen}, crashAt5());
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const json& last = r.dump["snapshots"].back();
        // Checked before the first window is read, and it also rules out a second one.
        ASSERT_EQ(windows(last).size(), 1u);
        EXPECT_EQ(windows(last)[0], c.window);
        const std::vector<std::string> expected{"Game Over", "Try again", "Back to main menu", "Try Zintaro",
                                                "Best Score: 0"};
        EXPECT_EQ(captions(last), expected);
        EXPECT_EQ(menuFields(last)["showMenu"], true);
    }
}

// Starts directly in the arcade scene, so these sizes do not depend on the start menu having run.
// The shorter side is the height: 1080 / 11 = 98, 1080 / 9 = 120 and 1080 / 10 = 108.
TEST(InGameMenusScenario, SizesFollowTheShorterSide) {
    auto r = runHeadless({"--scene", "Zintaro", "--frames", "8", "--screen", "1920x1080"}, crashAt5());
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& last = r.dump["snapshots"].back();
    EXPECT_EQ(fontOf(last, "Game Over"), 98);
    EXPECT_EQ(fontOf(last, "Try again"), 120);
    EXPECT_EQ(fontOf(last, "Back to main menu"), 98);
    EXPECT_EQ(fontOf(last, "Best Score: 0"), 108);
}

TEST(InGameMenusScenario, AfterTheStartMenuTheMenusUseItsSizes) {
    // From the start menu into the arcade: its style pass sized the skins for 720 x 1280.
    auto r = runHeadless({"--frames", "40", "--screen", "720x1280"},
                         R"([{"frame": 3, "click": "Start Game"}, {"frame": 8, "click": "Play Arcade"},
                             {"frame": 20, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "velocity", "value": 0}}])");
    // The script stops the bird at frame 20 instead of using crashAt5, because at frame 5 the
    // start menu is still up; the arcade is entered by the click at frame 8.
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& last = r.dump["snapshots"].back();
    // Ends the test if the clicks did not lead into the arcade, where the captions below belong.
    ASSERT_EQ(last["scene"], "Zintaro");
    // The divisors are those of the direct start, now on 720: 720 / 11 = 65, 720 / 9 = 80 and 720
    // / 10 = 72.
    EXPECT_EQ(fontOf(last, "Game Over"), 65);
    EXPECT_EQ(fontOf(last, "Try again"), 80);
    EXPECT_EQ(fontOf(last, "Back to main menu"), 65);
    EXPECT_EQ(fontOf(last, "Best Score: 0"), 72);
}

// The record is stored at frame 0, ahead of the game over at frame 5, so the menu finds it as if
// left by an earlier run.
TEST(InGameMenusScenario, BestScoreIsTheStoredRecord) {
    auto r =
        runHeadless({"--scene", "Zintaro", "--frames", "8"}, crashAt5(R"({"frame": 0, "settings": {"Tubes": 37}})"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(controlsWithText(r.dump["snapshots"].back(), "Best Score: 37").size(), 1u);
}

// The click waits until frame 8, when the window is up; the frames after it leave time for the
// restart.
TEST(InGameMenusScenario, TryAgainRestartsInPlace) {
    auto r = runHeadless({"--scene", "Zintaro", "--frames", "14"}, crashAt5(R"({"frame": 8, "click": "Try again"})"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& last = r.dump["snapshots"].back();
    EXPECT_EQ(last["scene"], "Zintaro");
    EXPECT_TRUE(windows(last).empty());
    EXPECT_EQ(menuFields(last)["showMenu"], false);
    // The script set the velocity to 0, so a positive value shows that a new run has begun and not
    // merely that the window closed.
    EXPECT_GT(findComponent(last, "Bird", "FPlayerHorizontalMovement")->at("velocity").get<double>(), 0.0);
}

// Needs two moments: the dump at frame 9, where the click has taken effect but the arcade scene is
// still there, and the final snapshot, where the start menu has replaced it.
TEST(InGameMenusScenario, BackToMainMenuLoadsTheStartMenuAndStopsTheMusic) {
    auto r = runHeadless({"--scene", "Zintaro", "--frames", "14"},
                         crashAt5(R"({"frame": 8, "click": "Back to main menu"}, {"frame": 9, "dump": true})"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& atClick = r.dump["snapshots"][0];
    EXPECT_EQ(atClick["scene"], "Zintaro");
    EXPECT_EQ(menuFields(atClick)["showMenu"], false);
    // Records that the camera's audio source was found; without it, a snapshot lacking that source
    // would pass the loop unchecked.
    bool cameraMusic = false;
    for (const auto& a : atClick["audio"]) {
        if (a["object"] != "MainCamera") continue;
        cameraMusic = true;
        EXPECT_FALSE(a["playing"].get<bool>());
    }
    EXPECT_TRUE(cameraMusic);
    EXPECT_EQ(r.dump["snapshots"].back()["scene"], "StartMenu");
}

// The script sends the key down and never up, so the key stays held for the rest of the run.
TEST(InGameMenusScenario, EscapeHeldOnTheGameOverMenuLeaves) {
    auto r = runHeadless({"--scene", "Zintaro", "--frames", "12"},
                         crashAt5(R"({"frame": 8, "key": "escape", "action": "down"})"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.dump["snapshots"].back()["scene"], "StartMenu");
}

// Nothing stops the bird here, so the window comes from Escape alone. The key is released at frame
// 5, the dump at frame 7 shows the pause, and the click at frame 8 ends it.
TEST(InGameMenusScenario, PauseAndResumeThroughTheBroadcaster) {
    auto r =
        runHeadless({"--scene", "Zintaro", "--frames", "14", "--screen", "1080x1920"},
                    R"([{"frame": 4, "key": "escape", "action": "down"}, {"frame": 5, "key": "escape", "action": "up"},
                             {"frame": 7, "dump": true}, {"frame": 8, "click": "Resume"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& paused = r.dump["snapshots"][0];
    ASSERT_EQ(windows(paused).size(), 1u);
    // Centred: (1920 - 1324) / 2 = 298.
    EXPECT_EQ(windows(paused)[0], json::array({11, 298, 1058, 1324}));
    // The full list also shows that the pause offers neither "Try again" nor a best score.
    const std::vector<std::string> expected{"Pause", "Resume", "Back to main menu"};
    EXPECT_EQ(captions(paused), expected);
    EXPECT_EQ(findComponent(paused, "InGameStatus", "InGameStatus")->at("isGamePaused"), true);
    const json& last = r.dump["snapshots"].back();
    EXPECT_TRUE(windows(last).empty());
    // Resuming has to clear both the game's paused state and the menu's own flag, so each is
    // checked.
    EXPECT_EQ(findComponent(last, "InGameStatus", "InGameStatus")->at("isGamePaused"), false);
    EXPECT_EQ(menuFields(last)["showPause"], false);
}

TEST(InGameMenusScenario, TryZintaroOnEveryPlatformButAndroid) {
    for (const char* platform : {"android", "ios", "wp8", "winstore-x86", "linux"}) {
        SCOPED_TRACE(platform);
        auto r = runHeadless({"--scene", "Zintaro", "--frames", "8", "--platform", platform}, crashAt5());
        ASSERT_EQ(r.status, 0) << r.stderrText;
        // Counts the matching controls, so a caption drawn twice would fail as well.
        EXPECT_EQ(controlsWithText(r.dump["snapshots"].back(), "Try Zintaro").size(),
                  std::string(platform) == "android" ? 0u : 1u);
    }
}

TEST(InGameMenusScenario, AnEarnedAchievementPopsUpAndHoldsTheWindowBack) {
    // The tenth run earns "Out of the nest" at its game over; the pop-up shows for 3 s (180 frames).
    auto r = runHeadless({"--scene", "Zintaro", "--frames", "200"},
                         crashAt5(R"({"frame": 0, "settings": {"Overall runs": 9}}, {"frame": 2, "dump": true},
                                     {"frame": 10, "dump": true}, {"frame": 10, "key": "escape", "action": "down"},
                                     {"frame": 100, "dump": true})"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Holds the dumps of frames 2, 10 and 100 in that order, then the final one. The pop-up starts
    // at the game over around frame 5 and its 180 frames end near 185, so frame 100 lies within it
    // and the end of the run after it.
    const auto& snaps = r.dump["snapshots"];
    // Element 1 of the position is the height, which is what changes when the pop-up comes down or
    // goes up.
    auto popupY = [](const json& s) { return findObject(s, "AchievementGUI")->at("position")[1].get<double>(); };
    const double hidden = popupY(snaps[0]);  // lifted on the third frame
    EXPECT_GT(hidden, 1.0);
    const json& showing = snaps[1];
    // While showing, the pop-up hangs exactly 1.0 below its hidden height. The tolerance allows
    // for float rounding.
    EXPECT_NEAR(popupY(showing), hidden - 1.0, 1e-5);
    EXPECT_EQ(menuFields(showing)["achievementShowing"], "Out of the nest");
    // The bird has been stopped since frame 5, so without the pop-up the game-over window would be
    // up by now.
    EXPECT_TRUE(windows(showing).empty());
    bool titled = false;
    // Finds the title by its object's name; the flag stays false if no such overlay was drawn.
    for (const auto& o : showing["overlays"])
        if (o["object"] == "AchievementTitleText") titled = o["text"] == "Out of the nest";
    EXPECT_TRUE(titled);
    // Escape held since frame 10 does not leave while the pop-up is current.
    EXPECT_EQ(snaps[2]["scene"], "Zintaro");
    EXPECT_TRUE(windows(snaps[2]).empty());
    // Once it has gone up, the held key leaves the run.
    EXPECT_EQ(snaps.back()["scene"], "StartMenu");
}

}  // namespace
