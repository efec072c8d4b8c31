// The real scenes in a window under a virtual X server: what must be on screen is there, in its
// colours and where it belongs. Not compared against stored pictures.
#include <gtest/gtest.h>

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
        const std::string cmd = "'" + gameBinary() + "' --seed 1 --quiet --data-dir '" + (dir.path() / "data").string() +
                                "' --screenshot '" + png.string() + "' " + args;
        const int status = runUnderXvfb(cmd, err.string());
        EXPECT_EQ(status, 0) << readFile(err);
        return loadPicture(png);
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
    // The tube count at the top centre and the light energy text at the top left.
    EXPECT_GT(pic.brightPixels(0.4, 0.0, 0.6, 0.2), 150) << "tube count";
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

TEST_F(WindowScenes, PortraitStartMenuFitsItsButtons) {
    const Picture pic = shoot("--frames 30 --screen 540x960", "portrait");
    ASSERT_EQ(pic.h, 960);
    EXPECT_GT(pic.count(0.1, 0.1, 0.9, 0.95, blueish), 50000) << "buttons";
    EXPECT_GT(pic.brightPixels(0.1, 0.1, 0.9, 0.95), 2000) << "captions";
}

TEST_F(WindowScenes, PrototypeLitShowsTheSkyBackgroundAndDarkOnlyTheBirdInItsLevelColour) {
    // God mode keeps the bird flying whatever gate comes; the dark run presses space at frame 5.
    const std::string god = R"({"frame": 0, "set": {"object": "Bird", "component": "PlayerHorizontalMovement", "field": "godMode", "value": true}})";
    const fs::path litScript = dir.path() / "lit.json", darkScript = dir.path() / "dark.json";
    std::ofstream(litScript) << "[" << god << "]";
    std::ofstream(darkScript) << "[" << god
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
        EXPECT_GT(p->count(0.3, 0.0, 0.7, 0.1, [](const unsigned char* c) { return c[0] > 200 && c[1] > 190; }), 300) << "title";
        EXPECT_GT(p->count(0.0, 0.72, 0.15, 0.87, [](const unsigned char* c) { return c[2] > 180 && c[0] > 150; }), 100)
            << "readouts";
    }
}
