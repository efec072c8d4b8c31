// The real scenes in a window under a virtual X server: what must be on screen is there, in its
// colours and where it belongs. Not compared against stored pictures.
#include <gtest/gtest.h>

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

TEST_F(WindowScenes, PortraitStartMenuFitsItsButtons) {
    const Picture pic = shoot("--frames 30 --screen 540x960", "portrait");
    ASSERT_EQ(pic.h, 960);
    EXPECT_GT(pic.count(0.1, 0.1, 0.9, 0.95, blueish), 50000) << "buttons";
    EXPECT_GT(pic.brightPixels(0.1, 0.1, 0.9, 0.95), 2000) << "captions";
}
