// "Controls and sound" through the runner: reaching it, the volumes, choosing keys, the window's
// fullscreen, reduced motion and larger text, each stored and in effect.
#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/start_menu/start_menu_script.h"

using namespace vollary::test;

namespace {

// The lookup's result is dereferenced unchecked, so this is for snapshots taken in the StartMenu
// scene, where that component exists.
const json& menuOf(const json& snap) { return *findComponent(snap, "StartMenu", "StartMenuGuiManager"); }

// Finds the nth control of a kind, counting from 0. The && evaluates seen++ only for controls of
// that kind, so others are not counted: with nth = 1 the first slider compares 0 with 1, the
// second 1 with 1 and is returned. Too few matches give a null json, on which the callers' at()
// and value() throw.
json controlWith(const json& snap, const std::string& kind, int nth = 0) {
    int seen = 0;
    for (const auto& c : snap.at("gui"))
        if (c.at("kind") == kind && seen++ == nth) return c;
    return json();
}

// Shared start of the tests below: it ends with the screen open and 20 frames passed, so that the
// keys a test adds next reach this screen and not the one before it.
MenuScript onControls() {
    MenuScript s;
    s.click("Options").click("Controls and sound").wait(20);
    return s;
}

}  // namespace

TEST(ControlsAndSound, OpensFromTheOptionsAndEscapeAndBackReturnThere) {
    MenuScript s = onControls();
    s.dump();                                    // 0
    s.key("escape").dump();                      // 1
    // This click finds its button only if Escape really led back to the options, so the third
    // snapshot depends on the second step too.
    s.click("Controls and sound").click("Back").dump();  // 2
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump.at("snapshots");
    EXPECT_EQ(menuOf(snaps[0]).at("menu"), "Controls and sound");
    const std::vector<std::string> expected{"Controls and sound", "Music volume: 100%", "Effects volume: 100%",
                                            "Flap key: Space",    "Light key: Shift",   "Reset keys",
                                            "Fullscreen (F11)",   "Reduced motion",     "Larger text",
                                            "Back"};
    // The whole list is compared in drawing order, so a control that is added, renamed or moved
    // fails here. The list also pins the values shown before anything is changed.
    EXPECT_EQ(captions(snaps[0]), expected);
    EXPECT_EQ(menuOf(snaps[1]).at("menu"), "Options");
    EXPECT_EQ(menuOf(snaps[2]).at("menu"), "Options");
}

TEST(ControlsAndSound, VolumesMoveByKeysAndByThePointerAndAreStored) {
    MenuScript s = onControls();
    s.key("tab").dump();               // 0: the first control, the music bar
    // One key press moves a bar by 5 of 100, so two presses give 100 - 5 - 5 = 90, and the single
    // press on the effects bar below gives 95.
    s.key("left").key("left").dump();  // 1: two twentieths down
    s.key("down").key("left").dump();  // 2: the effects bar
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump.at("snapshots");
    // The default of false covers a control whose entry carries no focus mark.
    EXPECT_TRUE(controlWith(snaps[0], "slider", 0).value("focused", false));
    EXPECT_EQ(controlWith(snaps[1], "slider", 0).at("value"), 90);
    EXPECT_EQ(snaps[1].at("settings").at("Music volume"), 90);
    EXPECT_FALSE(controlsWithText(snaps[1], "Music volume: 90%").empty());
    EXPECT_EQ(snaps[2].at("settings").at("Effects volume"), 95);
    // Moving the effects bar must leave the music volume where the earlier presses put it.
    EXPECT_EQ(snaps[2].at("settings").at("Music volume"), 90);

    // A press at the bar's left end is silence.
    const json bar = controlWith(snaps[2], "slider", 1);
    // The rect is x, y, width, height: the point lies one pixel inside the left edge and halfway
    // down the bar. It is measured in the first run and used in the second, which therefore has to
    // open the same screen with the same layout.
    const double x = bar["rect"][0].get<double>() + 1, y = bar["rect"][1].get<double>() + bar["rect"][3].get<double>() / 2;
    MenuScript p = onControls();
    // A music volume other than the default shows below that the press changed the effects bar
    // alone.
    p.settings({{"Music volume", 40}});
    json press = {{"frame", p.frames()}, {"mouse", "down"}, {"at", {x, y}}};
    // The press falls on the first frame after the built script and the release one frame later;
    // four extra frames leave room for both to take effect before the run ends.
    auto r2 = runHeadless({"--frames", std::to_string(p.frames() + 4), "--ranking-url", kClosedRankingUrl},
                          [&] {
                              // The script is parsed back into an array so that raw mouse events
                              // at exact coordinates can be appended to it.
                              json all = json::parse(p.str());
                              all.push_back(press);
                              all.push_back({{"frame", p.frames() + 1}, {"mouse", "up"}, {"at", {x, y}}});
                              return all.dump();
                          }());
    ASSERT_EQ(r2.status, 0) << r2.stderrText;
    const json& last = r2.dump["snapshots"].back();
    EXPECT_EQ(last.at("settings").at("Effects volume"), 0);
    EXPECT_EQ(last.at("settings").at("Music volume"), 40);
}

TEST(ControlsAndSound, KeysAreChosenByPressingThemAndReset) {
    MenuScript s = onControls();
    s.click("Flap key: Space").dump();  // 0: waiting
    s.key("f").dump();                  // 1: chosen
    // Escape here gives up the choice instead of leaving the screen. The next step clicks the same
    // caption again, which works only if Shift was kept.
    s.click("Light key: Shift").key("escape").dump();  // 2: Escape keeps Shift and stays on the screen
    s.click("Light key: Shift").key("l").dump();       // 3
    s.click("Reset keys").dump();                      // 4
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump.at("snapshots");
    EXPECT_FALSE(controlsWithText(snaps[0], "Press a key for Flap...").empty());
    EXPECT_FALSE(controlsWithText(snaps[1], "Flap key: F").empty());
    // Settings hold the key's lower-case name, while the caption shows it capitalised.
    EXPECT_EQ(snaps[1].at("settings").at("Flap key"), "f");
    EXPECT_FALSE(controlsWithText(snaps[2], "Light key: Shift").empty());
    EXPECT_EQ(menuOf(snaps[2]).at("menu"), "Controls and sound");
    EXPECT_EQ(snaps[3].at("settings").at("Light key"), "l");
    // Reset writes the default names for both keys, although both had been changed by then.
    EXPECT_EQ(snaps[4].at("settings").at("Flap key"), "space");
    EXPECT_EQ(snaps[4].at("settings").at("Light key"), "shift");
}

TEST(ControlsAndSound, AChosenFlapKeyFlapsAndSpaceNoLonger) {
    struct Case {
        const char* stored;  // the stored flap key, "" for none
        const char* pressed;
        int chirps;
    };
    // Escape cannot be taken over and a name that is no key reads as none: space flaps then.
    const Case cases[] = {
        {"", "space", 1}, {"f", "f", 1}, {"f", "space", 0}, {"escape", "space", 1}, {"nonsense", "space", 1}};
    // Each case uses a data directory of its own, so a key stored for one case cannot reach the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.pressed);
        TempDir data;
        // The keys are read when a scene is built: a first run stores the choice for the second.
        if (*c.stored) {
            // One frame is enough here: the run only has to write the setting into the directory
            // that the flight below starts from.
            auto w = runHeadless({"--frames", "1"}, json::array({{{"frame", 0}, {"settings", {{"Flap key", c.stored}}}}}).dump(),
                                 data.str());
            ASSERT_EQ(w.status, 0) << w.stderrText;
        }
        // The key is down for a single frame, so one working flap gives exactly one chirp, and a
        // key that does nothing gives none.
        const json script = json::array({{{"frame", 10}, {"key", c.pressed}, {"action", "down"}},
                                         {{"frame", 11}, {"key", c.pressed}, {"action", "up"}}});
        auto r = runHeadless({"--scene", "Zintaro", "--frames", "14", "--ranking-url", kClosedRankingUrl}, script.dump(),
                             data.str());
        ASSERT_EQ(r.status, 0) << r.stderrText;
        // Plays are summed over all sources under "Cheeps/", so it does not matter which of them
        // sounded. Comparing rfind from position 0 with 0 is a test for the prefix.
        int chirps = 0;
        for (const auto& a : r.dump["snapshots"].back().at("audio"))
            if (a.at("object").get<std::string>().rfind("Cheeps/", 0) == 0) chirps += a.at("plays").get<int>();
        EXPECT_EQ(chirps, c.chirps);
    }
}

TEST(ControlsAndSound, FullscreenReducedMotionAndLargerTextAreStoredAndTakeEffect) {
    // By keys: the toggles stand below the fold of the scroll view, which follows the focus.
    MenuScript s = onControls();
    // The first tab shows the focus on the music bar; five more pass the effects bar, the two keys
    // and the reset button and stop on Fullscreen. A control inserted before it changes this
    // count.
    s.key("tab");
    for (int i = 0; i < 5; ++i) s.key("tab");
    s.wait(20).key("return").key("tab").key("return").key("tab").key("return").wait(2).dump();
    // The second snapshot comes 60 frames later only to give the camera time to move, if it still
    // did.
    s.wait(60).dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump.at("snapshots");
    const json& set = snaps[0].at("settings");
    EXPECT_EQ(set.at("Fullscreen"), 1);
    EXPECT_EQ(set.at("Reduced motion"), 1);
    EXPECT_EQ(set.at("Larger text"), 1);
    // 1080 x 1920: the title's a / 11 = 98 grows by a quarter.
    EXPECT_EQ(controlsWithText(snaps[0], "Controls and sound").at(0)["style"]["fontSize"], 123);
    // The menu's camera no longer drifts.
    EXPECT_EQ(snaps[0].at("camera").at("euler"), snaps[1].at("camera").at("euler"));

    // In flight the bird leaves no trail.
    TempDir data;
    // The setting is stored by a run of its own, so that the flight scene finds it when it is
    // built.
    ASSERT_EQ(runHeadless({"--frames", "1"}, R"([{"frame": 0, "settings": {"Reduced motion": 1}}])", data.str()).status, 0);
    auto z = runHeadless({"--scene", "Zintaro", "--frames", "3", "--ranking-url", kClosedRankingUrl}, "[]", data.str());
    ASSERT_EQ(z.status, 0) << z.stderrText;
    EXPECT_EQ(findComponent(z.dump["snapshots"].back(), "Bird/Particles", "ParticleSystem")->at("emissionRate"), 0);
}
