// The in-game windows and the pop-up in a real window under a virtual X server: the panel, the green
// "Try again", the blue buttons, the gold heading and light captions are where the layout puts them.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/headless_run.h"
#include "tests/support/picture.h"

using namespace vollary::test;
namespace fs = std::filesystem;

namespace {

class InGameWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    }
    Picture shoot(const std::string& args, const std::string& script, const std::string& name) {
        const fs::path png = dir.path() / (name + ".png");
        const fs::path err = dir.path() / (name + ".log");
        const fs::path scriptFile = dir.path() / (name + ".json");
        std::ofstream(scriptFile) << script;
        const std::string cmd = "'" + gameBinary() + "' --seed 1 --quiet --data-dir '" + (dir.path() / name).string() +
                                "' --script '" + scriptFile.string() + "' --screenshot '" + png.string() + "' " + args;
        const int status = runUnderXvfb(cmd, err.string());
        EXPECT_EQ(status, 0) << readFile(err);
        return loadPicture(png);
    }
    TempDir dir;
};

bool green(const unsigned char* p) { return p[1] > p[0] + 60 && p[1] > p[2] + 40; }
bool blue(const unsigned char* p) { return p[2] > p[0] + 80 && p[2] > p[1] + 30; }
bool gold(const unsigned char* p) { return p[0] > 200 && p[1] > 160 && p[2] < 120; }
bool light(const unsigned char* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }

const char* kCrash =
    R"([{"frame": 0, "settings": {"Tubes": 42}},
        {"frame": 5, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "velocity", "value": 0}}])";

TEST_F(InGameWindows, GameOverOnAPhone) {
    // 540 x 960: the window is 529 x 710 at (5, 27).
    const Picture pic = shoot("--scene Zintaro --frames 20 --screen 540x960", kCrash, "gameover");
    ASSERT_EQ(pic.w, 540);
    ASSERT_EQ(pic.h, 960);
    // The gold frame along the panel's left edge.
    EXPECT_GT(pic.count(0.005, 0.1, 0.03, 0.7, gold), 300) << "panel frame";
    // The heading, then the green button, then the blue ones, top to bottom.
    EXPECT_GT(pic.count(0.1, 0.1, 0.9, 0.25, gold), 1500) << "Game Over";
    EXPECT_GT(pic.count(0.05, 0.2, 0.95, 0.35, green), 20000) << "Try again";
    EXPECT_GT(pic.count(0.05, 0.3, 0.95, 0.6, blue), 40000) << "Back to main menu, Try Zintaro";
    EXPECT_GT(pic.brightPixels(0.1, 0.55, 0.9, 0.7), 1000) << "Best Score";
    // Below the panel the scene shows through, with the count of this run.
    EXPECT_EQ(pic.count(0.0, 0.8, 1.0, 1.0, gold), 0);
    EXPECT_GT(pic.brightPixels(0.4, 0.85, 0.6, 1.0), 150) << "the run's tube count";
}

TEST_F(InGameWindows, GameOverOnADesktopWindowKeepsTheRunsCountInView) {
    const Picture pic = shoot("--scene Zintaro --frames 20 --screen 1280x720", kCrash, "gameover-desktop");
    ASSERT_EQ(pic.w, 1280);
    EXPECT_GT(pic.count(0.2, 0.0, 0.8, 0.8, blue), 40000) << "the window's buttons";
    EXPECT_GT(pic.brightPixels(0.45, 0.82, 0.55, 1.0), 150) << "the run's tube count under the window";
}

TEST_F(InGameWindows, PauseOnATablet) {
    const Picture pic = shoot(
        "--scene Zintaro --frames 20 --screen 1024x768",
        R"([{"frame": 5, "key": "escape", "action": "down"}, {"frame": 6, "key": "escape", "action": "up"}])", "pause");
    ASSERT_EQ(pic.w, 1024);
    EXPECT_GT(pic.count(0.3, 0.15, 0.7, 0.45, gold), 3000) << "Pause";
    EXPECT_GT(pic.count(0.1, 0.4, 0.9, 0.8, blue), 60000) << "Resume, Back to main menu";
    EXPECT_EQ(pic.count(0.1, 0.3, 0.9, 0.8, green), 0) << "no Try again";
}

TEST_F(InGameWindows, AchievementPopUpUnderTheCounter) {
    // The tenth run earns "Out of the nest"; the pop-up holds the game-over window back.
    const Picture pic = shoot("--scene Zintaro --frames 40 --screen 320x480",
                              R"([{"frame": 0, "settings": {"Overall runs": 9}},
                                  {"frame": 5, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "velocity", "value": 0}}])",
                              "popup");
    ASSERT_EQ(pic.w, 320);
    EXPECT_GT(pic.count(0.0, 0.12, 1.0, 0.24, gold), 300) << "pop-up frame and title";
    EXPECT_GT(pic.count(0.2, 0.15, 0.8, 0.24, light), 40) << "description";
    EXPECT_EQ(pic.count(0.0, 0.3, 1.0, 0.7, green), 0) << "no game-over window";
}

}  // namespace
