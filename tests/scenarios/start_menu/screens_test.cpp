// Options, achievements, styles and ambience of the start menu through the headless runner.
#include <gtest/gtest.h>

#include <cmath>

#include "start_menu_script.h"

using namespace vollary::test;

namespace {

// The leading tab belongs to the caption, and the options screen's full caption list includes it,
// so clicks and lookups must use it too.
const std::string kCheep = "\tCheep while flying";

// A missing toggle is recorded as a failure and read as false, so the test carries on without
// touching the null pointer.
bool toggleValue(const json& snap, const std::string& caption) {
    const json* t = control(snap, caption, "toggle");
    EXPECT_NE(t, nullptr) << caption;
    return t && t->at("value").get<bool>();
}

// Returns a reference into the snapshot, which must outlive it.
const json& menuMusic(const json& snap) {
    for (const auto& a : snap["audio"])
        if (a["object"] == "StartMenu") return a;
    // Static, because the function returns a reference and a local value would be gone by the time
    // the caller reads it.
    static const json none;
    ADD_FAILURE() << "no menu music";
    return none;
}

TEST(Options, FirstOpeningStoresAllThreeAsOn) {
    MenuScript s;
    s.dump().click("Options").dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    // The key must be absent, not merely 0: only then do the ones below show that opening the
    // screen wrote the defaults.
    EXPECT_FALSE(snaps[0]["settings"].contains("SoundsOn"));
    const json& opt = snaps[1];
    EXPECT_EQ(captions(opt),
              (std::vector<std::string>{"Options", "Controls and sound", "Play music and sounds", kCheep, "Pitch while fliying",
                                        "Back"}));
    for (const char* key : {"SoundsOn", "CheepOn", "PitchOn"}) EXPECT_EQ(opt["settings"][key], 1) << key;
    for (const std::string& t : {std::string("Play music and sounds"), kCheep, std::string("Pitch while fliying")})
        EXPECT_TRUE(toggleValue(opt, t)) << t;
}

TEST(Options, SoundsOffMutesAndTakesTheChirpAlong) {
    MenuScript s;
    // All five snapshots come from one run, so each step starts from the state the one before it
    // left. A step inserted here shifts the rows of the table below.
    s.click("Options").click("Play music and sounds").dump();  // 0: sounds off
    s.click(kCheep).dump();                                    // 1: ticking the chirp is undone
    s.click("Play music and sounds").dump();                   // 2: sounds on again, chirp stays off
    s.click("Pitch while fliying").dump();                     // 3: pitch off, music untouched
    s.click(kCheep).dump();                                    // 4: chirp on
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    struct Expect {
        int sounds, cheep, pitch;
        bool muted;
    };
    // One row per snapshot. Sounds off clears the chirp as well (row 0), and ticking the chirp
    // then has no effect (row 1). Sounds on restores only itself (row 2), so the chirp needs its
    // own click (row 4). Muting follows the sounds alone: turning pitch off in row 3 leaves it
    // false.
    const Expect expected[] = {{0, 0, 1, true}, {0, 0, 1, true}, {1, 0, 1, false}, {1, 0, 0, false}, {1, 1, 0, false}};
    for (size_t k = 0; k < std::size(expected); ++k) {
        const json& snap = snaps[k];
        const Expect& e = expected[k];
        EXPECT_EQ(snap["settings"]["SoundsOn"], e.sounds) << k;
        EXPECT_EQ(snap["settings"]["CheepOn"], e.cheep) << k;
        EXPECT_EQ(snap["settings"]["PitchOn"], e.pitch) << k;
        // The drawn toggle is checked beside the stored value, since either could change without
        // the other.
        EXPECT_EQ(toggleValue(snap, "Play music and sounds"), e.sounds == 1) << k;
        EXPECT_EQ(toggleValue(snap, kCheep), e.cheep == 1) << k;
        EXPECT_EQ(menuMusic(snap)["muted"], e.muted) << k;
        // The music keeps playing from where it was; muting never restarts it.
        EXPECT_EQ(menuMusic(snap)["plays"], 1) << k;
        EXPECT_TRUE(menuMusic(snap)["playing"].get<bool>()) << k;
    }
}

TEST(Options, DrawingWithSoundsOffStoresTheChirpAsOff) {
    MenuScript s;
    // The values are set directly, giving a pair that clicking never leaves behind: sounds off
    // with the chirp on. The first snapshot shows that the pair stands while the main menu is
    // drawn; opening the options is what corrects it.
    s.settings({{"SoundsOn", 0}, {"CheepOn", 1}}).dump().click("Options").dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.dump["snapshots"][0]["settings"]["CheepOn"], 1);
    EXPECT_EQ(r.dump["snapshots"][1]["settings"]["CheepOn"], 0);
    EXPECT_FALSE(toggleValue(r.dump["snapshots"][1], kCheep));
}

TEST(Music, StartsMutedWithSoundsOffAndIsHeardOnceTicked) {
    // Stored before the scene starts, so the music manager sees it at its start.
    vollary::test::TempDir dir;
    MenuScript first;
    first.settings({{"SoundsOn", 0}});
    // The second run gets the same directory, and that is how the stored value reaches it.
    ASSERT_EQ(runMenu(first, {}, dir.str()).status, 0);

    MenuScript s;
    s.dump().click("Options").click("Play music and sounds").dump();
    auto r = runMenu(s, {}, dir.str());
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    // Music with sounds off is playing but muted, not stopped. That is why the play count is still
    // 1 after the tick: the sound is let through, not started again.
    EXPECT_TRUE(menuMusic(snaps[0])["playing"].get<bool>());
    EXPECT_TRUE(menuMusic(snaps[0])["muted"].get<bool>());
    EXPECT_FALSE(menuMusic(snaps[1])["muted"].get<bool>());
    EXPECT_EQ(menuMusic(snaps[1])["plays"], 1);
}

// (image of the star box, title) of each achievement row in drawing order.
std::vector<std::pair<std::string, std::string>> achievementRows(const json& snap) {
    std::vector<std::pair<std::string, std::string>> rows;
    const auto& gui = snap["gui"];
    // The title is the control drawn right after its star box, so each box is paired with its
    // successor. Writing the bound as k + 1 < size keeps that look-ahead in range and also holds
    // for an empty list, where size - 1 would wrap around.
    for (size_t k = 0; k + 1 < gui.size(); ++k)
        if (gui[k]["kind"] == "box") rows.emplace_back(gui[k]["text"], gui[k + 1]["text"]);
    return rows;
}

TEST(Achievements, WonOnesComeFirstEachGroupInCatalogueOrder) {
    MenuScript fresh;
    fresh.click("Achievements").dump();
    auto r0 = runMenu(fresh);
    ASSERT_EQ(r0.status, 0) << r0.stderrText;
    // With nothing won the rows stand in plain catalogue order. The second run is compared with
    // these titles, so the test needs no copy of the catalogue's texts.
    const auto none = achievementRows(r0.dump["snapshots"][0]);
    ASSERT_EQ(none.size(), 5u);
    for (const auto& [image, title] : none) EXPECT_EQ(image, "StarBW") << title;

    MenuScript won;
    won.settings({{"Achievement 50", 1}}).click("Achievements").dump();
    // Set while the screen is already open, so the next snapshot also shows that the order follows
    // the settings without reopening it.
    won.settings({{"Achievement 10 Times", 1}}).wait(1).dump();
    auto r = runMenu(won);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto third = achievementRows(r.dump["snapshots"][0]);
    ASSERT_EQ(third.size(), 5u);
    // "Achievement 50" is the fourth entry, none[3]. Once won it moves to the top, entries 0 to 2
    // each slip down one row, and entry 4 keeps its place at the end.
    EXPECT_EQ(third[0], (std::pair<std::string, std::string>{"Star", none[3].second}));
    for (size_t k : {1u, 2u, 3u})
        EXPECT_EQ(third[k], (std::pair<std::string, std::string>{"StarBW", none[k - 1].second}));
    EXPECT_EQ(third[4], (std::pair<std::string, std::string>{"StarBW", none[4].second}));

    const auto two = achievementRows(r.dump["snapshots"][1]);
    ASSERT_EQ(two.size(), 5u);
    // Both won ones now lead in catalogue order, 0 before 3, although 3 was won first. Entry 1
    // heads the rest.
    EXPECT_EQ(two[0], (std::pair<std::string, std::string>{"Star", none[0].second}));
    EXPECT_EQ(two[1], (std::pair<std::string, std::string>{"Star", none[3].second}));
    EXPECT_EQ(two[2].second, none[1].second);
}

TEST(Achievements, TitleAndDescriptionSitMiddleLeftAndTheSkinKeepsItsAlignment) {
    MenuScript s;
    s.click("Achievements").dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& gui = r.dump["snapshots"][0]["gui"];
    // A row is three controls in sequence: box, title, description. The bound leaves room for both
    // look-aheads.
    for (size_t k = 0; k + 2 < gui.size(); ++k) {
        if (gui[k]["kind"] != "box") continue;
        EXPECT_EQ(gui[k]["rect"][2], 135);  // the scene's star size, a / 8
        EXPECT_EQ(gui[k + 1]["style"]["alignment"], "middle-left");
        EXPECT_EQ(gui[k + 2]["style"]["alignment"], "middle-left");
    }
    // The heading is a label as well. It must still be centred, which shows that the rows' left
    // alignment did not leak into the style that labels share.
    EXPECT_EQ(control(r.dump["snapshots"][0], "\nAchievements\n", "label")->at("style")["alignment"], "middle-center");
}

// Expected sizes for one screen. The numbered fields are a divided by that number, rounded down,
// where a is the screen's shorter side: for 1080, a11 is 98 and a16 is 67. The others describe the
// toggle's box and its offsets.
struct Worked {
    int w, h;
    int a8, a9, a10, a11, a12, a16, a24, side, padLeft, padTop, marginTop;
};

class StylesThroughTheRunner : public ::testing::TestWithParam<std::tuple<Worked, bool>> {};

TEST_P(StylesThroughTheRunner, ScreensDrawWithTheWorkedValues) {
    const auto [v, landscape] = GetParam();
    // Landscape swaps the two sides but keeps the same expected values, so a size taken from the
    // width instead of the shorter side fails in one of the two orientations.
    const std::string screen =
        landscape ? std::to_string(v.h) + "x" + std::to_string(v.w) : std::to_string(v.w) + "x" + std::to_string(v.h);
    MenuScript s;
    // Snapshots in order: 0 main menu, 1 options, 2 about, 3 achievements, 4 ranking. The style
    // lookups below use these indices.
    s.dump().click("Options").dump().click("Back").click("About").dump().click("Back");
    s.click("Achievements").dump().click("Back");
    // Straight to the ranking screen: on the smallest landscape screen the main menu runs past the
    // bottom of the window, out of reach of a click.
    s.set("menu", "Ranking").dump();
    auto r = runMenu(s, {"--screen", screen});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    // Looks a style up by snapshot, caption and kind, and returns a copy. A missing control is
    // reported by its caption and gives an empty object instead of a null dereference.
    auto style = [&](int snap, const std::string& text, const std::string& kind) -> json {
        const json* c = control(snaps[static_cast<size_t>(snap)], text, kind);
        EXPECT_NE(c, nullptr) << text;
        return c ? c->at("style") : json::object();
    };
    // Main menu.
    EXPECT_EQ(style(0, "Vollary", "label")["fontSize"], v.a11);
    EXPECT_EQ(style(0, "Start Game", "button")["fontSize"], v.a11);
    // Options: the toggles and the back button.
    const json t = style(1, "Play music and sounds", "toggle");
    EXPECT_EQ(t["fontSize"], v.a10);
    EXPECT_EQ(t["fixedWidth"], v.side);
    EXPECT_EQ(t["fixedHeight"], v.side);
    // In these four-sided values index 0 is the left side and index 2 the top.
    EXPECT_EQ(t["padding"][0], v.padLeft);
    EXPECT_EQ(t["padding"][2], v.padTop);
    EXPECT_EQ(t["margin"][2], v.marginTop);
    EXPECT_EQ(t["border"][0], v.side);
    EXPECT_EQ(t["border"][2], v.side);
    EXPECT_EQ(style(1, "Back", "button")["fontSize"], v.a11);
    EXPECT_EQ(style(1, "Back", "button")["fixedHeight"], v.a8);
    // About: text, links and headings.
    EXPECT_EQ(style(2, "Version 1.6", "label")["fontSize"], v.a16);
    EXPECT_EQ(style(2, "Quova Studios", "label")["fontSize"], v.a16);
    EXPECT_EQ(style(2, "\nVollary\n", "label")["fontSize"], v.a11);
    // Achievements.
    const auto& ach = snaps[3]["gui"];
    // Titles are found through the box before them, so their texts need not be known here.
    for (size_t k = 0; k + 1 < ach.size(); ++k)
        if (ach[k]["kind"] == "box") {
            EXPECT_EQ(ach[k + 1]["style"]["fontSize"], v.a12);
        }
    // Ranking: tabs, the tab name, the list.
    EXPECT_EQ(style(4, "Weekly", "button")["fontSize"], v.a11);
    EXPECT_EQ(style(4, "Weekly", "button")["fixedHeight"], v.a8);
    EXPECT_EQ(style(4, "Daily", "label")["fontSize"], v.a10);
    EXPECT_EQ(style(4, "LOADING", "label")["fontSize"], v.a24);
    EXPECT_EQ(style(4, "Change my nick", "button")["fixedHeight"], v.a8);
    (void)v.a9;

    // The window: wide screens get the full height.
    const json& win = snaps[0]["gui"][0];
    ASSERT_EQ(win["kind"], "window");
    // The window is computed from the real width and height, unlike the styles, so the sides have
    // to be swapped here as well.
    const int sw = landscape ? v.h : v.w, sh = landscape ? v.w : v.h;
    const int wp = menuFields(snaps[0])["wProportion"], hp = menuFields(snaps[0])["hProportion"];
    // The proportions are percentages. Multiplying before the integer division keeps the
    // precision, as wp / 100 alone would be 0 for anything under 100.
    const int w = sw * wp / 100, h = landscape ? sh : sh * hp / 100;
    // The window is centred. In landscape h equals sh, so its top is 0: at 1920 x 1080 that is
    // (1080 - 1080) / 2.
    EXPECT_EQ(win["rect"], json::array({(sw - w) / 2, (sh - h) / 2, w, h}));
}

// In every row padLeft is side + 6, padTop is (side - a10) / 2 cut towards zero, and marginTop is
// 20 - padTop. For 1536: (128 - 153) / 2 = -12 and 20 + 12 = 32. For 720: (128 - 72) / 2 = 28 and
// 20 - 28 = -8. A new row has to keep these relations.
const Worked kWorked[] = {
    {1080, 1920, 135, 120, 108, 98, 90, 67, 45, 128, 134, 10, 10},
    {720, 1280, 90, 80, 72, 65, 60, 45, 30, 128, 134, 28, -8},
    {480, 800, 60, 53, 48, 43, 40, 30, 20, 64, 70, 8, 12},
    {320, 480, 40, 35, 32, 29, 26, 20, 13, 32, 38, 0, 20},
    {1536, 2048, 192, 170, 153, 139, 128, 96, 64, 128, 134, -12, 32},
};

// Every size runs in portrait and in landscape, which makes ten tests of the five rows.
INSTANTIATE_TEST_SUITE_P(Screens, StylesThroughTheRunner,
                         ::testing::Combine(::testing::ValuesIn(kWorked), ::testing::Bool()));

TEST(Camera, DriftsWithinTenDegreesAndKeepsMoving) {
    MenuScript s;
    for (int k = 0; k < 6; ++k) s.wait(100).dump();
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::vector<std::vector<float>> angles;
    for (const auto& snap : r.dump["snapshots"]) {
        std::vector<float> a;
        for (const auto& e : snap["camera"]["euler"]) {
            float d = e.get<float>();
            // Angles may be reported from 0 to 360, so those above 180 are turned into their
            // negative equivalent: 355 becomes -5 and passes, while 345 becomes -15 and fails.
            if (d > 180.f) d -= 360.f;
            // The small allowance is for rounding in the reported angles. The target angle below
            // is compared without one.
            EXPECT_LE(std::fabs(d), 10.f + 1e-3f);
            a.push_back(d);
        }
        angles.push_back(a);
        const json* chill = findComponent(snap, "MainCamera", "StarMenuCameraChill");
        ASSERT_NE(chill, nullptr);
        for (const auto& x : (*chill)["nextAngle"]) EXPECT_LE(std::fabs(x.get<float>()), 10.f);
    }
    int moved = 0;
    // Adds 1 for each snapshot whose angles differ from the previous one's. Six snapshots make
    // five pairs, and all five must differ, so a camera that comes to rest is caught.
    for (size_t k = 1; k < angles.size(); ++k) moved += angles[k] != angles[k - 1];
    EXPECT_EQ(moved, static_cast<int>(angles.size()) - 1);
    // The bird turns beside the menu.
    EXPECT_NE(findObject(r.dump["snapshots"][0], "MainCamera/Zintaro")->at("euler"),
              findObject(r.dump["snapshots"][1], "MainCamera/Zintaro")->at("euler"));
}

TEST(Camera, SameSeedSameDrift) {
    MenuScript s;
    s.wait(200).dump();
    // Both runs get the same script and options. The whole camera entry must match, so a drift
    // that depended on the clock would fail here.
    auto a = runMenu(s);
    auto b = runMenu(s);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(a.dump["snapshots"][0]["camera"], b.dump["snapshots"][0]["camera"]);
}

TEST(Touches, TheReadoutCountsTouchesAndHelpClosesOnANewOne) {
    MenuScript s;
    s.set("menu", "Help").dump();
    auto r0 = runMenu(s);
    ASSERT_EQ(r0.status, 0) << r0.stderrText;
    EXPECT_TRUE(findObject(r0.dump["snapshots"][0], "HelpTexture")->at("active").get<bool>());

    // Touches begin at frame 10 and end at 12; a second one begins at 14.
    const std::string script = R"([
        {"frame": 1, "set": {"object": "StartMenu", "component": "StartMenuGuiManager", "field": "menu", "value": "Help"}},
        {"frame": 1, "touch": "began", "id": 1, "at": [500, 500]},
        {"frame": 4, "dump": true},
        {"frame": 6, "touch": "ended", "id": 1, "at": [500, 500]},
        {"frame": 8, "dump": true},
        {"frame": 10, "touch": "began", "id": 2, "at": [200, 200]},
        {"frame": 10, "touch": "began", "id": 3, "at": [300, 300]},
        {"frame": 10, "dump": true}
    ])";
    // The first finger goes down in the frame that opens the help, is still down at the first
    // snapshot and is up by the second. Two new ones land in frame 10, the frame of the third.
    auto r = runHeadless({"--frames", "12", "--seed", "3", "--ranking-url", kClosedRankingUrl}, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    auto readout = [](const json& snap) {
        for (const auto& o : snap["overlays"])
            if (o["object"] == "Chivatex") return o["text"].get<std::string>();
        // Stands for a missing readout, so the comparison fails with a visible value.
        return std::string("?");
    };
    // A finger already down when the help screen opens keeps it open.
    EXPECT_EQ(menuFields(snaps[0])["menu"], "Help");
    EXPECT_EQ(readout(snaps[0]), "input: 1");
    // Lifting the finger does not close the help either; only a touch that begins while it is open
    // does.
    EXPECT_EQ(menuFields(snaps[1])["menu"], "Help");
    EXPECT_EQ(readout(snaps[1]), "input: 0");
    EXPECT_TRUE(findObject(snaps[1], "HelpTexture")->at("active").get<bool>());
    // The snapshot of the touches' own frame already shows the main menu, so closing takes no
    // extra frame, and both fingers are counted at once.
    EXPECT_EQ(menuFields(snaps[2])["menu"], "Main");
    EXPECT_EQ(readout(snaps[2]), "input: 2");
    EXPECT_FALSE(findObject(snaps[2], "HelpTexture")->at("active").get<bool>());
}

}  // namespace
