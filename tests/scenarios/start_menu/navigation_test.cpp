// The start menu through the headless runner: controls per platform, Escape on every screen,
// the way into the arcade scene and back, the level grid and its locks.
#include <gtest/gtest.h>

#include "start_menu_script.h"

using namespace vollary::test;

namespace {

// Plays scripted clicks, keys and field changes through the start menu and reads the outcome from
// the dumped snapshots. MenuScript collects the steps in order and runMenu plays them in a
// headless run. Snapshots are addressed by position: one for each dump() in the script, then the
// one for the end of the run, so a dump() added in the middle shifts the later indexes. Two tables
// cover the controls per platform and the effect of Escape per screen; the other tests follow
// longer paths into scenes and levels.
struct PlatformCase {
    const char* platform;
    // When set, this caption stands between "Achievements" and the ranking button.
    bool tryZintaro;
    bool exit;
};

class MainMenuPerPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(MainMenuPerPlatform, ShowsItsControlsInOrder) {
    const PlatformCase p = GetParam();
    MenuScript s;
    // A best score of 57 shows that the caption is built from the stored value; the case of no
    // stored value has a test of its own.
    s.settings({{"Tubes", 57}}).wait(1).dump();
    auto r = runMenu(s, {"--platform", p.platform});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::vector<std::string> expected = {"Vollary", "Start Game", "Options", "About", "Achievements"};
    if (p.tryZintaro) expected.push_back("Try Zintaro");
    expected.push_back("Ranking (57)");
    if (p.exit) expected.push_back("Exit");
    const json& snap = r.dump["snapshots"][0];
    // Comparing whole lists checks the order and also that no further control is drawn, which
    // looking up single captions would not show.
    EXPECT_EQ(captions(snap), expected);
    EXPECT_EQ(snap["scene"], "StartMenu");
    EXPECT_EQ(snap["sceneIndex"], 0);
}

// The two flags vary on their own: android lacks only the Zintaro entry, the x86 and x64 store
// builds lack only Exit, and the ARM store build has both.
INSTANTIATE_TEST_SUITE_P(Platforms, MainMenuPerPlatform,
                         ::testing::Values(PlatformCase{"android", false, true}, PlatformCase{"ios", true, true},
                                           PlatformCase{"wp8", true, true}, PlatformCase{"winstore-arm", true, true},
                                           PlatformCase{"winstore-x86", true, false},
                                           PlatformCase{"winstore-x64", true, false}, PlatformCase{"linux", true, true},
                                           PlatformCase{"webgl", true, true}));

TEST(MainMenu, NoBestScoreReadsRankingZeroAndExitQuits) {
    MenuScript s;
    s.dump().click("Exit");
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The dump was taken before the click on Exit, so the menu is still there. The quit flag is
    // read from the last snapshot instead.
    EXPECT_NE(control(r.dump["snapshots"][0], "Ranking (0)", "button"), nullptr);
    EXPECT_TRUE(r.dump["snapshots"].back()["quit"].get<bool>());
}

struct EscapeCase {
    const char* name;
    std::vector<std::string> path;  // clicks, or "=Screen" to set the start value of `menu`
    std::string after;              // the screen after Escape; "quit" when the game quits
};

class EscapeOnEveryScreen : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeOnEveryScreen, GoesWhereItShould) {
    const EscapeCase c = GetParam();
    MenuScript s;
    std::string before = "Main";
    for (const auto& step : c.path) {
        // A step such as "=Help" writes "Help" straight into the field and clicks nothing, which
        // also allows a name that belongs to no screen.
        if (step[0] == '=') {
            s.set("menu", step.substr(1));
            before = step.substr(1);
        } else {
            // A caption of three characters with a dash in the middle, such as "1-1", is a level
            // cell and is looked for in the grid only. The length is tested first, so step[1] is
            // not read for shorter captions.
            s.click(step, step.size() == 3 && step[1] == '-' ? "grid" : "");
        }
    }
    s.dump().key("escape").dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    const json& last = snaps.back();
    // "quit" is not a screen name, so this case must leave before the field is compared with it.
    if (c.after == "quit") {
        EXPECT_TRUE(last["quit"].get<bool>());
        return;
    }
    EXPECT_FALSE(last["quit"].get<bool>());
    EXPECT_EQ(menuFields(last)["menu"], c.after);
    // The help picture is an object of its own beside the window, so leaving the screen has to
    // hide it as well.
    if (std::string(c.name) == "Help") {
        EXPECT_FALSE(findObject(last, "HelpTexture")->at("active").get<bool>());
    }
}

// The level grid, the launcher and an unknown name expect to stay where they are: Escape does not
// lead back from them. "AventureLauncher" is the field's own spelling. The last argument makes the
// case name part of the test name, so names have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Screens, EscapeOnEveryScreen,
    ::testing::Values(EscapeCase{"Main", {}, "quit"}, EscapeCase{"Options", {"Options"}, "Main"},
                      EscapeCase{"About", {"About"}, "Main"}, EscapeCase{"Achievements", {"Achievements"}, "Main"},
                      EscapeCase{"GameMode", {"Start Game"}, "Main"}, EscapeCase{"Ranking", {"Ranking (0)"}, "Main"},
                      EscapeCase{"ChangeNick", {"Ranking (0)", "Change my nick"}, "Ranking"},
                      EscapeCase{"SelectLevel", {"Start Game", "Play Adventure"}, "SelectLevel"},
                      EscapeCase{"Launcher", {"Start Game", "Play Adventure", "1-1"}, "AventureLauncher"},
                      EscapeCase{"Help", {"=Help"}, "Main"}, EscapeCase{"Unknown", {"=Nowhere"}, "Nowhere"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Navigation, ANameOfNoScreenDrawsNoWindow) {
    MenuScript s;
    s.set("menu", "Nowhere").dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(r.dump["snapshots"][0]["gui"].empty());
}

TEST(Navigation, PlayArcadeReachesZintaroAndBackToMainMenuComesBackFresh) {
    MenuScript go;
    // The first dump comes soon after the scene change. The 600 frames after it, ten seconds at 60
    // a second, give an untouched round time to end.
    go.click("Start Game").click("Play Arcade").wait(2).dump().wait(600).dump();
    auto r = runMenu(go);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    EXPECT_EQ(snaps[0]["scene"], "Zintaro");
    EXPECT_EQ(snaps[0]["sceneIndex"], 1);
    // The ranking client came along; the start menu did not.
    EXPECT_NE(findObject(snaps[0], "QuovaRankingConnector"), nullptr);
    EXPECT_EQ(findObject(snaps[0], "StartMenu"), nullptr);

    if (!control(snaps[1], "Back to main menu", "button"))
        GTEST_SKIP() << "the arcade scene shows no game-over window yet";
    // The script still holds its earlier steps, so the second run plays the whole way again and
    // adds the click. This works because the second run reaches the same window as the first.
    go.click("Back to main menu").dump();
    auto back = runMenu(go);
    ASSERT_EQ(back.status, 0) << back.stderrText;
    const json& home = back.dump["snapshots"].back();
    EXPECT_EQ(home["scene"], "StartMenu");
    const json& m = menuFields(home);
    EXPECT_EQ(m["menu"], "Main");
    // -1 means that no level is chosen, and 0 is the first ranking tab. Both are start values, so
    // the menu was built anew.
    EXPECT_EQ(m["levelSelection"], -1);
    EXPECT_EQ(m["rankingToShow"], 0);
    // The connector outlives the scene change, and the start menu scene is loaded a second time.
    // Exactly one shows that the reload did not add another.
    int connectors = 0;
    for (const auto& o : home["objects"]) connectors += o["tag"] == "QuovaRankingConnector";
    EXPECT_EQ(connectors, 1);
}

TEST(LevelGrid, ThreeAColumnAndTheLockFollowsThePredecessor) {
    MenuScript s;
    // The keys are spelled "unloked" in the store. A cell looks at the flag of the level before
    // it: 1-3 is open although its own flag is 0, because 1-2 has 1, and 1-4 is locked because 1-3
    // has 0.
    s.settings({{"Level 1-1 unloked", 1}, {"Level 1-2 unloked", 1}, {"Level 1-3 unloked", 0}});
    s.click("Start Game").click("Play Adventure").dump();
    s.click("1-2", "grid").dump().click("Back");
    s.click("1-2", "grid").dump().click("Back");  // the same level opens the launcher again
    s.click("1-3", "grid").dump().click("Back");
    s.click("1-4", "grid").dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];

    const json* grid = nullptr;
    for (const auto& c : snaps[0]["gui"])
        if (c["kind"] == "grid") grid = &c;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ((*grid)["cells"].size(), 9u);
    EXPECT_EQ((*grid)["selected"], -1);
    // In whole numbers k / 3 * 3 is the first cell of the row: 5 gives 3 and 8 gives 6. Each cell
    // must share its y with that one.
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ((*grid)["cells"][k]["text"], "1-" + std::to_string(k + 1));
        // 1-1 always, 1-2 and 1-3 after their predecessors; 1-4 waits for 1-3, the rest for theirs.
        EXPECT_EQ((*grid)["cells"][k]["locked"], k >= 3) << k;
        // Filled row by row, three to a row.
        EXPECT_EQ((*grid)["cells"][k]["rect"][1], (*grid)["cells"][k / 3 * 3]["rect"][1]);
    }
    // The loop would also pass if all nine cells lay on one line, so the second row must start
    // lower than the first.
    EXPECT_LT((*grid)["cells"][0]["rect"][1].get<float>(), (*grid)["cells"][3]["rect"][1].get<float>());

    EXPECT_NE(control(snaps[1], "Play 1-2", "button"), nullptr);
    EXPECT_TRUE(findObject(snaps[1], "LevelIntro")->at("active").get<bool>());
    // The selection counts from 0, so 1 stands for level 1-2, here and in the log line below.
    EXPECT_EQ(menuFields(snaps[1])["levelSelection"], 1);
    EXPECT_NE(control(snaps[2], "Play 1-2", "button"), nullptr);
    EXPECT_NE(control(snaps[3], "Play 1-3", "button"), nullptr)
        << snaps[3]["gui"].dump() << snaps[3]["settings"].dump();
    EXPECT_NE(control(snaps[4], "Level 1-4 locked", "label"), nullptr);
    EXPECT_EQ(control(snaps[4], "Play 1-4"), nullptr);

    bool logged = false;
    for (const auto& snap : snaps)
        for (const auto& line : snap["log"]) logged = logged || line == "Level selection: 1";
    EXPECT_TRUE(logged);
}

TEST(LevelGrid, BackFromTheLauncherHidesThePicture) {
    MenuScript s;
    // The three snapshots show the launcher, the level grid after one Back and the mode screen
    // after two.
    s.click("Start Game").click("Play Adventure").click("1-1", "grid").dump().click("Back").dump().click("Back").dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    EXPECT_TRUE(findObject(snaps[0], "LevelIntro")->at("active").get<bool>());
    EXPECT_EQ(findComponent(snaps[0], "LevelIntro", "ImageOverlay")->at("image"), "Level1");
    // The object stays in the scene and is only switched off, so it must still be found here.
    EXPECT_FALSE(findObject(snaps[1], "LevelIntro")->at("active").get<bool>());
    EXPECT_EQ(menuFields(snaps[1])["menu"], "SelectLevel");
    EXPECT_EQ(menuFields(snaps[2])["menu"], "GameMode");
}

TEST(LevelGrid, PlayLoadsTheChosenLevel) {
    MenuScript s;
    s.click("Start Game").click("Play Adventure").click("1-1", "grid").click("Play 1-1").wait(2).dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& snap = r.dump["snapshots"].back();
    EXPECT_EQ(snap["scene"], "1-1");
    // The index is the scene's place in the scene list: the start menu is 0 and Zintaro is 1 in
    // the tests above, and the first level is 3.
    EXPECT_EQ(snap["sceneIndex"], 3);
    EXPECT_EQ(findObject(snap, "StartMenu"), nullptr);
}

}  // namespace
