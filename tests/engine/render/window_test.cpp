// Runs the test scene program under a virtual X server and checks the colours of its screenshot
// by region (sky above, box in the middle, ground below, text at the top left).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/picture.h"

namespace fs = std::filesystem;

namespace {

using vollary::test::haveXvfb;
using vollary::test::Picture;

int runScene(const fs::path& out, int w, int h) {
    const std::string cmd =
        "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1600x1000x24' '" RENDER_TEST_SCENE "' '" + out.string() +
        "' " + std::to_string(w) + " " + std::to_string(h) + " 3 2>" + (out.string() + ".log");
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

Picture load(const fs::path& p) { return vollary::test::loadPicture(p); }

class WindowScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
        dir = fs::temp_directory_path() / ("vollary_render_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    fs::path dir;
};

std::string logOf(const fs::path& p) {
    std::FILE* f = std::fopen((p.string() + ".log").c_str(), "r");
    if (!f) return {};
    std::string s;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
    std::fclose(f);
    return s;
}

}  // namespace

TEST_F(WindowScreenshot, SkyBoxGroundAndTextWhereTheyBelong) {
    const fs::path shot = dir / "scene.png";
    ASSERT_EQ(runScene(shot, 640, 360), 0) << logOf(shot);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.w, 640);
    ASSERT_EQ(pic.h, 360);

    // Sky: blue dominates at the top, and the top is deeper than lower down (a gradient).
    const auto top = pic.mean(0.4, 0.0, 0.6, 0.08);
    const auto mid = pic.mean(0.85, 0.35, 0.95, 0.42);
    EXPECT_GT(top[2], top[0] + 40) << "sky top should be blue";
    EXPECT_LT(top[0] + top[1], mid[0] + mid[1]) << "the sky lightens toward the horizon";

    // Box: orange in the middle, red over green over blue.
    const auto box = pic.mean(0.47, 0.40, 0.53, 0.50);
    EXPECT_GT(box[0], 120);
    EXPECT_GT(box[0], box[1] + 30);
    EXPECT_GT(box[1], box[2] + 20);

    // Ground: green dominates at the bottom.
    const auto ground = pic.mean(0.1, 0.9, 0.3, 1.0);
    EXPECT_GT(ground[1], ground[0] + 20);
    EXPECT_GT(ground[1], ground[2] + 20);

    // Text: white glyph pixels at the top left, none in the same-sized patch at the top right.
    EXPECT_GT(pic.brightPixels(0.0, 0.0, 0.3, 0.2), 100);
    EXPECT_EQ(pic.brightPixels(0.7, 0.0, 1.0, 0.2), 0);
    // The 200-pixel letter: a big solid white area, with soft (anti-aliased) edge pixels around it.
    EXPECT_GT(pic.brightPixels(0.72, 0.38, 1.0, 0.85), 3000);
    EXPECT_GT(pic.count(0.72, 0.38, 1.0, 0.85,
                        [](const unsigned char* p) { return p[0] > 150 && p[0] < 235 && p[1] > 150 && p[1] < 235; }),
              20);

    // GUI: the magenta button inside its window at the lower left.
    auto magenta = [](const unsigned char* p) { return p[0] > 200 && p[1] < 80 && p[2] > 200; };
    EXPECT_GT(pic.count(0.08, 0.72, 0.28, 0.80, magenta), 1500);
    EXPECT_EQ(pic.count(0.6, 0.72, 0.7, 0.80, magenta), 0);
}

TEST_F(WindowScreenshot, WithoutADisplayItSaysSoOnceAndReturnsThree) {
    // With no display named at all, and with X asked for but no server to reach.
    for (const std::string driver : {"", "x11"}) {
        SCOPED_TRACE(driver.empty() ? "no driver named" : "x11 without a server");
        const std::string log = (dir / ("nodisplay" + driver + ".log")).string();
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                (driver.empty() ? std::string() : "SDL_VIDEODRIVER=" + driver + " ") +
                                "'" RENDER_TEST_SCENE "' '" + (dir / "x.png").string() + "' 2>'" + log + "'";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 3);
        std::FILE* f = std::fopen(log.c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::string s;
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
        std::fclose(f);
        EXPECT_NE(s.find("--headless"), std::string::npos) << s;
        EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1) << s;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
    }
}
