#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/platform/colour.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/random.h"

using namespace vollary;

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next(), b.next());
    Random r(7);
    bool lo = false, hi = false;
    for (int i = 0; i < 20000; ++i) {
        int v = r.range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        lo |= v == 0;
        hi |= v == 4;
        float f = r.rangeFloat(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
    }
    EXPECT_TRUE(lo && hi);
    EXPECT_EQ(r.range(3, 3), 3);
    EXPECT_NE(Random(1).derive().next(), Random(2).derive().next());
}

TEST(Colour, HsvRoundTripAndKnownValues) {
    struct Case { glm::vec3 rgb; Hsv hsv; };
    for (const Case& c : {Case{{1, 0, 0}, {0, 1, 1}}, Case{{0, 1, 0}, {1 / 3.f, 1, 1}}, Case{{0, 0, 1}, {2 / 3.f, 1, 1}},
                          Case{{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}}, Case{{1, 1, 0}, {1 / 6.f, 1, 1}}}) {
        Hsv h = rgbToHsv(c.rgb);
        EXPECT_NEAR(h.h, c.hsv.h, 1e-5);
        EXPECT_NEAR(h.s, c.hsv.s, 1e-5);
        EXPECT_NEAR(h.v, c.hsv.v, 1e-5);
        glm::vec3 back = hsvToRgb(h);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5);
    }
}

TEST(Platform, NamesRoundTripAndOrientation) {
    for (const char* n : {"android", "ios", "wp8", "winstore-arm", "winstore-x86", "winstore-x64", "bb10", "flash", "linux",
                          "webgl", "macos", "windows", "other"}) {
        auto k = platformFromName(n);
        ASSERT_TRUE(k) << n;
        EXPECT_EQ(platformName(*k), n);
    }
    EXPECT_FALSE(platformFromName("Android"));
    Platform p;
    p.setScreenSize(1920, 1080);
    EXPECT_EQ(p.orientation(), Orientation::Landscape);
    p.setScreenSize(1080, 1080);
    EXPECT_EQ(p.orientation(), Orientation::Portrait);
}

TEST(DeviceIdentity, CreatedOnceThenKept) {
    auto dir = std::filesystem::temp_directory_path() / ("vollary-id-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string a = loadOrCreateDeviceId(dir);
    const std::string b = loadOrCreateDeviceId(dir);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 32u);
    std::filesystem::remove_all(dir);
    EXPECT_NE(loadOrCreateDeviceId(dir), a);
    std::filesystem::remove_all(dir);
}

TEST(DeviceIdentity, MaskKeepsAtMostFourCharacters) {
    EXPECT_EQ(maskIdentifier("abcdef123"), "abcd****");
    EXPECT_EQ(maskIdentifier("abcd"), "ab****");
    EXPECT_EQ(maskIdentifier("ab"), "a****");
    EXPECT_EQ(maskIdentifier("a"), "****");
    EXPECT_EQ(maskIdentifier(""), "");
    EXPECT_EQ(maskInText("/user/name/1/abcdef123?name=x abcdef123", "abcdef123"), "/user/name/1/abcd****?name=x abcd****");
    EXPECT_EQ(maskInText("nothing", ""), "nothing");
}

TEST(Log, FileGetsEveryLineAndRotatesPastItsLimitKeepingOneOlderFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vollary-log-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "vollary.log";
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all;
    };
    {
        Log log;
        log.setEcho(false);
        log.setKeep(false);
        ASSERT_TRUE(log.setFile(file, 100));
        for (int i = 0; i < 10; ++i) log.write("line " + std::to_string(i) + " of the first run");  // 24 bytes each
        EXPECT_TRUE(log.pending().empty()) << "kept nothing";
    }
    // Four lines fit in 100 bytes; the fifth moves them aside and starts a new file, and so on.
    const std::string lines89 = "line 8 of the first run\nline 9 of the first run\n";
    EXPECT_EQ(read(file), lines89);
    EXPECT_EQ(read(fs::path(file) += ".1"), "line 4 of the first run\nline 5 of the first run\nline 6 of the first run\n"
                                             "line 7 of the first run\n");
    {
        // A new session appends to what the file already holds.
        Log log;
        log.setEcho(false);
        ASSERT_TRUE(log.setFile(file, 100));
        log.write("next");
        EXPECT_EQ(log.pending().size(), 1u);
    }
    EXPECT_EQ(read(file), lines89 + "next\n");
    EXPECT_FALSE(Log().setFile(dir / "no-such-folder" / "vollary.log", 100));
    fs::remove_all(dir);
}

TEST(Log, ErrorsReachTheTerminalUnlessTheLogIsQuiet) {
    for (bool echoErrors : {true, false}) {
        Log log;
        log.setEcho(false);
        log.setEchoErrors(echoErrors);
        ::testing::internal::CaptureStderr();
        log.write("chatter");
        log.error("No audio device");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, echoErrors ? "No audio device\n" : "");
        EXPECT_EQ(log.takeLines(), (std::vector<std::string>{"chatter", "No audio device"}));
    }
}
