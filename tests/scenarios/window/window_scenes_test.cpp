// The real scenes in a window under a virtual X server: what must be on screen is there, in its
// colours and where it belongs. Not compared against stored pictures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <array>
#include <cstdlib>
#include <fstream>

#include "tests/support/headless_run.h"
#include "tests/support/picture.h"

using namespace vollary::test;
namespace fs = std::filesystem;

namespace {

class WindowScenes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    }
    Picture shoot(const std::string& args, const std::string& name) {
        const fs::path png = dir.path() / (name + ".png");
        const fs::path err = dir.path() / (name + ".log");
        const std::string cmd = "'" + gameBinary() + "' --seed 1 --quiet --data-dir '" +
                                (dir.path() / "data").string() + "' --screenshot '" + png.string() + "' " + args;
        const int status = runUnderXvfb(cmd, err.string());
        EXPECT_EQ(status, 0) << readFile(err);
        return loadPicture(png);
    }
    Picture shootScript(const std::string& args, const std::string& script, const std::string& name) {
        const fs::path file = dir.path() / (name + ".json");
        std::ofstream(file) << script;
        return shoot("--script '" + file.string() + "' " + args, name);
    }
    TempDir dir;
};

bool green(const unsigned char* p) { return p[1] > p[0] + 40 && p[1] > p[2] + 40; }
bool orange(const unsigned char* p) { return p[0] > 170 && p[1] > 80 && p[1] < 210 && p[2] < 120 && p[0] > p[1] + 30; }
bool blueish(const unsigned char* p) { return p[2] > p[0] + 50; }
bool yellow(const unsigned char* p) { return p[0] > 200 && p[1] > 170 && p[2] < 110; }

}  // namespace

TEST_F(WindowScenes, ZintaroAfter120FramesOfAutopilotShowsSkyTubesBirdAndTexts) {
    const Picture pic = shoot("--scene Zintaro --autopilot --frames 120 --screen 1280x720", "zintaro");
    ASSERT_EQ(pic.w, 1280);
    ASSERT_EQ(pic.h, 720);
    // Sky: the upper left is sky, blue over red.
    const auto sky = pic.mean(0.02, 0.15, 0.2, 0.45);
    EXPECT_GE(sky[2], sky[0]) << "sky";
    // Tubes ahead of the bird, in the right half.
    EXPECT_GT(pic.count(0.45, 0.0, 1.0, 0.75, green), 3000) << "tubes";
    // The bird, orange, where the camera keeps it.
    EXPECT_GT(pic.count(0.2, 0.15, 0.7, 0.85, orange), 80) << "bird";
    // The tube count at the bottom centre and the light energy text at the top left.
    EXPECT_GT(pic.brightPixels(0.4, 0.8, 0.6, 1.0), 150) << "tube count";
    EXPECT_GT(pic.count(0.0, 0.0, 0.3, 0.1, [](const unsigned char* p) { return p[0] > 180 && p[1] > 180; }), 100)
        << "energy text";
}

TEST_F(WindowScenes, StartMenuShowsTitleButtonsAndCaptions) {
    const Picture pic = shoot("--frames 30 --screen 1280x720", "menu");
    ASSERT_EQ(pic.w, 1280);
    EXPECT_GT(pic.count(0.3, 0.0, 0.7, 0.15, yellow), 500) << "title";
    EXPECT_GT(pic.count(0.1, 0.15, 0.9, 0.9, blueish), 100000) << "buttons";
    EXPECT_GT(pic.brightPixels(0.3, 0.15, 0.7, 0.3), 1000) << "button captions";
}

// A menu that stays as it is is laid over the screen from the texture it was drawn into; a click
// that changes the screen draws the new one, which is then kept in its turn. The same run without the
// click shows the same 3D view (same seed, same steps), so what differs is the menu alone.
TEST_F(WindowScenes, AKeptMenuIsDrawnAgainWhenAClickChangesIt) {
    const std::string args = "--frames 60 --screen 640x360";
    const Picture still = shootScript(args, "[]", "still");
    const Picture clicked = shootScript(args, R"([{"frame": 20, "click": "Options"}])", "clicked");
    ASSERT_EQ(still.w, clicked.w);
    int differ = 0;
    for (int y = 0; y < still.h; ++y)
        for (int x = 0; x < still.w; ++x) {
            const unsigned char *a = still.at(x, y), *b = clicked.at(x, y);
            differ += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60 ? 1 : 0;
        }
    EXPECT_GT(differ, still.w * still.h / 50) << "the options screen replaced the main menu";
    // Both are the menu as it was kept: the title and the buttons' text are there, crisp.
    EXPECT_GT(still.brightPixels(0.1, 0.1, 0.9, 0.9), 2000);
    EXPECT_GT(clicked.brightPixels(0.1, 0.1, 0.9, 0.9), 1000);
}

TEST_F(WindowScenes, PortraitStartMenuFitsItsButtons) {
    const Picture pic = shoot("--frames 30 --screen 540x960", "portrait");
    ASSERT_EQ(pic.h, 960);
    EXPECT_GT(pic.count(0.1, 0.1, 0.9, 0.95, blueish), 50000) << "buttons";
    EXPECT_GT(pic.brightPixels(0.1, 0.1, 0.9, 0.95), 2000) << "captions";
}

namespace {

// The grass on the floor (seen from above, or from below when it hangs overhead) and the grey rock.
bool grass(const unsigned char* p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20; }
bool rock(const unsigned char* p) {
    return p[2] >= p[0] && p[2] < p[0] + 60 && p[0] > 30 && p[0] < 200 && p[1] < p[2] + 10;
}

// The bird held still at x on the centre line of the hand-built course, which turns upside down
// after its fourth obstacle and back after its seventh.
std::string holdBirdAt(float x) {
    return R"([{"frame": 0, "set": {"object": "Bird", "component": "F1PlayerHorizontalMovement", "field": "velocity", "value": 0.0001}},
               {"frame": 0, "set": {"object": "Bird", "component": "RigidBody", "field": "useGravity", "value": false}},
               {"frame": 0, "set": {"object": "Bird", "position": [)" +
           std::to_string(x) + R"(, 3, 0]}}])";
}

}  // namespace

TEST_F(WindowScenes, AnUpsideDownStretchHasItsGrassOverheadAndItsRockBelow) {
    const Picture upright = shootScript("--scene Aventura --frames 20 --screen 1280x720", holdBirdAt(25.f), "upright");
    const Picture inverted =
        shootScript("--scene Aventura --frames 20 --screen 1280x720", holdBirdAt(55.f), "inverted");
    ASSERT_EQ(inverted.w, 1280);
    const int band = 1280 * 36;  // a strip 5 % of the height
    // Upright: rock along the top edge, grass along the bottom.
    EXPECT_GT(upright.count(0.f, 0.f, 1.f, 0.05, rock), band / 3) << "rock overhead";
    EXPECT_GT(upright.count(0.f, 0.95, 1.f, 1.f, grass), band / 2) << "grass below";
    // Upside down: the grass hangs overhead and the rock is below.
    EXPECT_GT(inverted.count(0.f, 0.f, 1.f, 0.05, grass), band / 2) << "grass overhead";
    EXPECT_GT(inverted.count(0.f, 0.95, 1.f, 1.f, rock), band / 2) << "rock below";
    EXPECT_LT(inverted.count(0.f, 0.95, 1.f, 1.f, grass), band / 10);
    // The violet flip gate ahead and the bird between the gates.
    EXPECT_GT(inverted.count(0.6, 0.0, 1.0, 1.0,
                             [](const unsigned char* p) { return p[2] > 180 && p[0] > 120 && p[1] < 120; }),
              3000)
        << "flip gate";
    EXPECT_GT(inverted.count(0.3, 0.35, 0.55, 0.65, yellow), 80) << "bird";
}

TEST_F(WindowScenes, TheWonBirdSitsInTheNestOfTheBirdHouse) {
    // A short first level flown straight along the centre line: two obstacles, then the house. The
    // level-completed window is narrowed so the nest beside it shows.
    const std::string script = R"([
        {"frame": 0, "set": {"object": "Bird", "component": "F1PlayerHorizontalMovement", "field": "numObstacles", "value": 2}},
        {"frame": 0, "set": {"object": "Bird", "component": "F1PlayerHorizontalMovement", "field": "numObstaclesIntro", "value": 2}},
        {"frame": 0, "set": {"object": "Bird", "component": "F1PlayerHorizontalMovement", "field": "velocity", "value": 8}},
        {"frame": 0, "set": {"object": "Bird", "component": "RigidBody", "field": "useGravity", "value": false}},
        {"frame": 0, "set": {"object": "Bird", "component": "F1InGameGUIManager", "field": "menuBoxWidthProportion", "value": 36}}])";
    const fs::path dump = dir.path() / "nest.json";
    const Picture pic =
        shootScript("--scene 1-1 --frames 450 --screen 720x1280 --dump '" + dump.string() + "'", script, "nest");
    ASSERT_EQ(pic.w, 720);
    const auto snap = nlohmann::json::parse(readFile(dump))["snapshots"].back();
    const auto* h = findComponent(snap, "Bird", "F1PlayerHorizontalMovement");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ((*h)["victory"], true);
    const auto* bird = findObject(snap, "Bird");
    EXPECT_NEAR((*bird)["position"][0].get<double>(), (*h)["nestPoint"][0].get<double>(), 0.01);
    EXPECT_NEAR((*bird)["position"][1].get<double>(), (*h)["nestPoint"][1].get<double>(), 0.01);
    // The camera stands 3 ahead of the bird at height 2.5: in portrait the bird sits in the left
    // third, high up, with the nest of twigs right under it.
    auto twigs = [](const unsigned char* p) {
        return p[0] > 70 && p[0] > p[2] + 40 && p[1] > p[2] + 10 && p[1] + 20 < p[0];
    };
    EXPECT_GT(pic.count(0.1, 0.12, 0.32, 0.27, yellow), 150) << "bird";
    EXPECT_GT(pic.count(0.1, 0.2, 0.32, 0.3, twigs), 150) << "nest";
}

TEST_F(WindowScenes, PrototypeLitShowsTheSkyBackgroundAndDarkOnlyTheBirdInItsLevelColour) {
    // God mode keeps the bird flying whatever gate comes; the dark run presses space at frame 5.
    const std::string god =
        R"({"frame": 0, "set": {"object": "Bird", "component": "PlayerHorizontalMovement", "field": "godMode", "value": true}})";
    const fs::path litScript = dir.path() / "lit.json", darkScript = dir.path() / "dark.json";
    std::ofstream(litScript) << "[" << god << "]";
    std::ofstream(darkScript)
        << "[" << god
        << R"(, {"frame": 5, "key": "space", "action": "down"}, {"frame": 6, "key": "space", "action": "up"}])";
    const std::string common = "--scene Prototype --frames 150 --screen 1280x720 --script ";
    const Picture lit = shoot(common + "'" + litScript.string() + "'", "prototype_lit");
    const Picture dark = shoot(common + "'" + darkScript.string() + "'", "prototype_dark");
    ASSERT_EQ(lit.w, 1280);
    ASSERT_EQ(dark.w, 1280);
    // The sky of the tiled background fills the upper view while lit, blue over red; dark it is night.
    const auto litSky = lit.mean(0.05, 0.15, 0.95, 0.35);
    EXPECT_GT(litSky[0] + litSky[1] + litSky[2], 300.0) << "lit sky";
    EXPECT_GT(litSky[2], litSky[0]) << "lit sky is blue";
    const auto darkSky = dark.mean(0.05, 0.15, 0.95, 0.35);
    EXPECT_LT(darkSky[0] + darkSky[1] + darkSky[2], 60.0) << "dark sky";
    // The background's hills, green, while lit only.
    EXPECT_GT(lit.count(0.0, 0.35, 1.0, 0.7, green), 20000) << "hills";
    // The bird: orange in daylight; in the dark the level's colour (level 2, green) lights it and the ground.
    EXPECT_GT(lit.count(0.2, 0.3, 0.8, 0.85, orange), 80) << "bird";
    EXPECT_GT(dark.count(0.3, 0.3, 0.7, 0.7, green), 500) << "bird in its level colour";
    EXPECT_GT(dark.count(0.0, 0.8, 1.0, 1.0, green), 20000) << "ground in the level colour";
    // The title card and the readouts stay in both.
    for (const Picture* p : {&lit, &dark}) {
        EXPECT_GT(p->count(0.3, 0.0, 0.7, 0.1, [](const unsigned char* c) { return c[0] > 200 && c[1] > 190; }), 300)
            << "title";
        EXPECT_GT(p->count(0.0, 0.72, 0.15, 0.87, [](const unsigned char* c) { return c[2] > 180 && c[0] > 150; }), 100)
            << "readouts";
    }
}

TEST_F(WindowScenes, LockedLevelsAreDrawnDimWithALockMark) {
    // A fresh player: only 1-1 is open. The cells' places come from the run's own dump.
    const std::string script = R"([
        {"frame": 2, "click": "Start Game"}, {"frame": 5, "click": "Play Adventure"}, {"frame": 19, "dump": true}])";
    const fs::path dump = dir.path() / "levels.json";
    const Picture pic = shootScript("--frames 20 --screen 1280x720 --dump '" + dump.string() + "'", script, "levels");
    ASSERT_EQ(pic.w, 1280);
    const auto snap = nlohmann::json::parse(readFile(dump))["snapshots"].back();
    const nlohmann::json* grid = nullptr;
    for (const auto& c : snap["gui"])
        if (c["kind"] == "grid") grid = &c;
    ASSERT_NE(grid, nullptr) << snap["gui"].dump();
    const auto cell = [&](int k) {
        const auto& r = (*grid)["cells"][k]["rect"];
        const double x = r[0].get<double>() / pic.w, y = r[1].get<double>() / pic.h;
        return std::array<double, 4>{x, y, x + r[2].get<double>() / pic.w, y + r[3].get<double>() / pic.h};
    };
    const auto brightness = [&](int k) {
        const auto c = cell(k);
        const auto m = pic.mean(c[0], c[1], c[2], c[3]);
        return m[0] + m[1] + m[2];
    };
    ASSERT_EQ((*grid)["cells"][0]["locked"], false);
    for (int k = 1; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ((*grid)["cells"][k]["locked"], true);
        EXPECT_LT(brightness(k), brightness(0) * 0.8) << "a locked cell is dimmer than the open one";
        // The lock mark at the right of the cell, clear of the centred caption: dim caption-coloured
        // pixels, greyer than the cell's green.
        const auto c = cell(k);
        const double right = c[0] + (c[2] - c[0]) * 0.75;
        EXPECT_GT(pic.count(right, c[1], c[2], c[3],
                            [](const unsigned char* p) {
                                return p[0] > 90 && p[2] > 90 && std::abs(int(p[0]) - int(p[2])) < 30;
                            }),
                  20)
            << "lock mark";
    }
}
