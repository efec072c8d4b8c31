#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/frame_quality.h"

using namespace vollary;

namespace {

// Runs the step for `seconds` of frames at the rate each level manages on a made-up machine;
// returns the levels it went through, in order, with the time of each change.
struct Change {
    double at;
    std::string to;
};
std::vector<Change> run(AdaptiveQuality& q, const std::vector<double>& fpsAt, double seconds) {
    std::vector<Change> out;
    for (double t = 0; t < seconds;) {
        const double dt = 1.0 / fpsAt[q.level()];
        t += dt;
        if (q.frame(dt)) out.push_back({t, std::string(q.current().name)});
    }
    return out;
}

std::vector<std::string> names(const std::vector<Change>& c) {
    std::vector<std::string> out;
    for (const auto& x : c) out.push_back(x.to);
    return out;
}

}  // namespace

TEST(AdaptiveQuality, SettlesOnTheFinestLevelThatKeepsUp) {
    struct Case {
        const char* machine;
        std::vector<double> fps;  // at high, medium, low, lower, lowest
        std::string settles;
    } cases[] = {
        {"fast", {60, 60, 60, 60, 60}, "high"},
        {"multisampling too dear", {40, 60, 60, 60, 60}, "medium"},
        {"a software rasterizer: lean shading keeps up", {20, 30, 60, 60, 60}, "low"},
        {"every pixel too dear", {20, 30, 40, 45, 60}, "lowest"},
        {"hopeless", {8, 10, 12, 14, 15}, "lowest"},
        {"a fast display", {144, 144, 144, 144, 144}, "high"},
        {"just under the target is fine", {57, 60, 60, 60, 60}, "high"},
    };
    for (const auto& c : cases) {
        AdaptiveQuality q;
        run(q, c.fps, 120);
        EXPECT_EQ(q.current().name, c.settles) << c.machine;
        // And it stays there: every finer level it tries again fails and comes back.
        const auto later = run(q, c.fps, 60);
        if (!later.empty()) {
            EXPECT_EQ(later.back().to, c.settles) << c.machine;
        }
    }
}

TEST(AdaptiveQuality, DropsOneLevelAtATimeAndSoon) {
    AdaptiveQuality q;
    const auto changes = run(q, {15, 15, 15, 15, 60}, 12);
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(names(changes).at(0), "medium");
    EXPECT_EQ(names(changes).at(1), "low");
    EXPECT_EQ(names(changes).at(2), "lower");
    EXPECT_EQ(names(changes).at(3), "lowest");
    // 30 frames not judged at start, then a window of 30; at 15 fps the first drop comes in 4 s.
    EXPECT_LT(changes[0].at, 4.5);
    EXPECT_LT(changes[3].at - changes[0].at, 3 * (40 / 15.0) + 0.5) << "each later drop takes 10 + 30 frames";
}

TEST(AdaptiveQuality, TriesTheFinerLevelAgainLessOftenEachTimeItFails) {
    AdaptiveQuality q;
    const auto changes = run(q, {30, 60, 60, 60, 60}, 200);
    // high -> medium, then probes back to high that fail, each after a longer wait.
    std::vector<double> probes;
    for (const auto& c : changes)
        if (c.to == "high") probes.push_back(c.at);
    ASSERT_GE(probes.size(), 4u);
    for (size_t i = 2; i < probes.size(); ++i) EXPECT_GT(probes[i] - probes[i - 1], probes[i - 1] - probes[i - 2]);
    EXPECT_EQ(q.current().name, "medium");
    // The waits stop growing at a minute, so a machine that becomes idle gets its quality back.
    EXPECT_LT(probes.back() - probes[probes.size() - 2], 65.0);
}

TEST(AdaptiveQuality, ComesBackWhenTheMachineIsFreeAgain) {
    AdaptiveQuality q;
    run(q, {20, 20, 20, 20, 60}, 30);
    ASSERT_EQ(q.current().name, "lowest");
    run(q, {60, 60, 60, 60, 60}, 80);
    EXPECT_EQ(q.current().name, "high");
}

TEST(AdaptiveQuality, NeitherTheFirstFramesNorAPauseCountAsSlow) {
    AdaptiveQuality q;
    // Shader compiles and uploads make the first frames slow.
    for (int i = 0; i < 25; ++i) EXPECT_FALSE(q.frame(0.2));
    // A page in the background draws nothing for seconds; those gaps are not frames.
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(q.frame(i % 10 == 0 ? 3.0 : 1 / 60.0)) << i;
    }
    EXPECT_EQ(q.current().name, "high");
}

TEST(AdaptiveQuality, LevelsByName) {
    ASSERT_EQ(qualityLevels().size(), 5u);
    EXPECT_EQ(qualityLevels()[0].detail, (DrawDetail{1.f, 4, false}));
    // Every level down to "low" draws the page's whole drawing buffer; only the last two shrink it.
    for (size_t i = 0; i <= *qualityLevelNamed("low"); ++i) EXPECT_EQ(qualityLevels()[i].detail.scale, 1.f);
    EXPECT_TRUE(qualityLevels()[*qualityLevelNamed("low")].detail.lean);
    for (size_t i = 0; i < qualityLevels().size(); ++i) EXPECT_EQ(qualityLevelNamed(qualityLevels()[i].name), i);
    EXPECT_FALSE(qualityLevelNamed("auto"));
    EXPECT_FALSE(qualityLevelNamed(""));
    // A pinned start level past the coarsest is the coarsest.
    EXPECT_EQ(AdaptiveQuality({}, 99).current().name, "lowest");
}

TEST(WindowQuality, AGpuDrawsTheFinestLevelASoftwareRasterizerTheFinestLeanOne) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6700 XT (navi22, LLVM 15.0.7, DRM 3.49, 6.1.0)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSoftwareRenderer(c.renderer), c.software) << c.renderer;
        const DrawDetail& d = qualityLevels()[windowQualityLevel(c.software)].detail;
        EXPECT_EQ(d.scale, 1.f) << "a window always draws at its full size";
        EXPECT_EQ(d.samples > 0, !c.software) << c.renderer;
        EXPECT_EQ(d.lean, c.software) << c.renderer;
    }
}
