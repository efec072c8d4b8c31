/*
 * Checks the small platform services: seeded random numbers, colour conversion, platform names and
 * orientation, the stored device identity, identifier masking and the log. The identity tests
 * mostly share one shape: a temporary directory starts out clean, a device-id entry is planted or
 * left out, loadOrCreateDeviceId runs, and then the returned id, the directory and the log lines
 * are compared. Logs passed to that call have their echo off and are read back through pending()
 * or takeLines(). The file tests work in the real temporary directory and remove what they made
 * there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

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
    // With 20,000 draws over five values, missing an end value by chance is practically
    // impossible, so lo and hi show that 0 and 4 both come up while the upper bound 5 stays
    // excluded.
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
    // An empty range returns its bound; a plain modulo by the width would divide by zero here.
    EXPECT_EQ(r.range(3, 3), 3);
    EXPECT_NE(Random(1).derive().next(), Random(2).derive().next());
}

TEST(Colour, HsvRoundTripAndKnownValues) {
    struct Case {
        glm::vec3 rgb;
        Hsv hsv;
    };
    // Hue is a fraction of a full turn: yellow, halfway between red at 0 and green at 1/3, is 1/6.
    // Grey has no hue of its own and is expected as hue 0 with saturation 0.
    for (const Case& c :
         {Case{{1, 0, 0}, {0, 1, 1}}, Case{{0, 1, 0}, {1 / 3.f, 1, 1}}, Case{{0, 0, 1}, {2 / 3.f, 1, 1}},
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
    for (const char* n : {"android", "ios", "wp8", "winstore-arm", "winstore-x86", "winstore-x64", "bb10", "flash",
                          "linux", "webgl", "macos", "windows", "other"}) {
        auto k = platformFromName(n);
        ASSERT_TRUE(k) << n;
        EXPECT_EQ(platformName(*k), n);
    }
    // Names are matched by case: "android" is known, "Android" is not.
    EXPECT_FALSE(platformFromName("Android"));
    Platform p;
    p.setScreenSize(1920, 1080);
    EXPECT_EQ(p.orientation(), Orientation::Landscape);
    // A square screen counts as portrait, so landscape needs a width greater than the height.
    p.setScreenSize(1080, 1080);
    EXPECT_EQ(p.orientation(), Orientation::Portrait);
}

TEST(DeviceIdentity, CreatedOnceThenKept) {
    auto dir = std::filesystem::temp_directory_path() / ("vollary-id-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The directory does not exist at this point, so the call has to create it as well as the
    // file.
    const std::string a = loadOrCreateDeviceId(dir);
    const std::string b = loadOrCreateDeviceId(dir);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 32u);
    std::filesystem::remove_all(dir);
    // With the directory gone a different id appears, which shows that the equality above came
    // from the stored file and not from a fixed property of the machine.
    EXPECT_NE(loadOrCreateDeviceId(dir), a);
    std::filesystem::remove_all(dir);
}

namespace {

// An empty directory for one test, removed when the object goes out of scope, even after a failed
// ASSERT. The path is made of the process id and the test name, so two objects alive in the same
// test would share it and the second would empty the first.
struct IdentityDir {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vollary-id-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    IdentityDir() { std::filesystem::remove_all(dir), std::filesystem::create_directories(dir); }
    ~IdentityDir() { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // next call reads them. Binary mode keeps "\r\n" exactly as given.
    void write(const std::string& bytes) const { std::ofstream(dir / "device-id", std::ios::binary) << bytes; }
    std::string read(const std::filesystem::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Searching backwards from position 0 can only match at the start of the name, so this is a
    // prefix test.
    std::vector<std::filesystem::path> aside() const {
        std::vector<std::filesystem::path> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("device-id.corrupt-", 0) == 0) out.push_back(e.path());
        return out;
    }
};

}  // namespace

TEST(DeviceIdentity, ATrailingLineBreakIsNotPartOfTheIdentifier) {
    // The kept text has 21 characters, not the 32 of a generated id, so a result equal to it can
    // only have come from the file.
    for (const std::string ending : {"", "\n", "\r\n", "\r"}) {
        IdentityDir d;
        d.write("0123456789abcdef-kept" + ending);
        Log log;
        log.setEcho(false);
        EXPECT_EQ(loadOrCreateDeviceId(d.dir, &log), "0123456789abcdef-kept");
        EXPECT_TRUE(log.pending().empty());
        EXPECT_EQ(d.read(d.dir / "device-id"), "0123456789abcdef-kept" + ending);  // left as it was
    }
}

TEST(DeviceIdentity, AnUnusableFileIsMovedAsideSaidAndReplaced) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Apart from the length cases, each text is long enough to pass, so only its bad byte can
    // reject it. The "nul" case needs its explicit length 21 (16 + 1 + 4): without it the string
    // would end at the zero byte and leave 16 ordinary characters, which is not too short.
    for (const Case& c : {Case{"empty", "", "empty"}, Case{"short", "abc123\n", "shorter than 16"},
                          Case{"overlong", std::string(100, 'a'), "longer than 64"},
                          Case{"cr inside", "0123456789\rabcdef0123", "control character"},
                          Case{"nul", std::string("0123456789abcdef\0tail", 21), "control character"},
                          Case{"bad utf-8", "0123456789abcdef\xFF\xFE", "not valid UTF-8"}}) {
        SCOPED_TRACE(c.what);
        IdentityDir d;
        d.write(c.bytes);
        Log log;
        log.setEcho(false);
        const std::string id = loadOrCreateDeviceId(d.dir, &log);
        EXPECT_EQ(id.size(), 32u);
        // The file ends with a line break that the returned id does not have.
        EXPECT_EQ(d.read(d.dir / "device-id"), id + "\n");
        const auto aside = d.aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(d.read(aside[0]) == c.bytes);
        const auto lines = log.takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];
        EXPECT_EQ(loadOrCreateDeviceId(d.dir, &log), id);  // the new one is kept from now on
    }
}

TEST(DeviceIdentity, AFolderInItsPlaceIsMovedAsideWhole) {
    IdentityDir d;
    std::filesystem::create_directories(d.dir / "device-id" / "inside");
    Log log;
    log.setEcho(false);
    const std::string id = loadOrCreateDeviceId(d.dir, &log);
    EXPECT_EQ(id.size(), 32u);
    const auto aside = d.aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(aside[0] / "inside"));
    ASSERT_EQ(log.pending().size(), 1u);
    EXPECT_NE(log.pending()[0].find("folder"), std::string::npos);
}

TEST(DeviceIdentity, AnUnwritableDataDirGivesASessionIdentityAndSaysSo) {
    IdentityDir d;
    // A regular file in the parent's place makes creating "data" below it fail for every user,
    // while permission bits would not stop root.
    std::ofstream(d.dir / "blocker") << "a file where the folder should be";
    Log log;
    log.setEcho(false);
    const std::string id = loadOrCreateDeviceId(d.dir / "blocker" / "data", &log);
    EXPECT_EQ(id.size(), 32u);
    ASSERT_EQ(log.pending().size(), 1u);
    EXPECT_NE(log.pending()[0].find("for this session only"), std::string::npos);
}

// The expected values keep half the length rounded down, at most four: 9 gives 4, 4 gives 2, 2
// gives 1 and 1 gives 0. The stars are four whatever the length, so they do not tell it.
TEST(DeviceIdentity, MaskKeepsAtMostFourCharacters) {
    EXPECT_EQ(maskIdentifier("abcdef123"), "abcd****");
    EXPECT_EQ(maskIdentifier("abcd"), "ab****");
    EXPECT_EQ(maskIdentifier("ab"), "a****");
    EXPECT_EQ(maskIdentifier("a"), "****");
    EXPECT_EQ(maskIdentifier(""), "");
    EXPECT_EQ(maskInText("/user/name/1/abcdef123?name=x abcdef123", "abcdef123"),
              "/user/name/1/abcd****?name=x abcd****");
    // An empty identifier must leave the text alone, although an empty search string matches at
    // every position.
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
    EXPECT_EQ(read(fs::path(file) += ".1"),
              "line 4 of the first run\nline 5 of the first run\nline 6 of the first run\n"
              "line 7 of the first run\n");
    {
        // A new session appends to what the file already holds.
        Log log;
        log.setEcho(false);
        ASSERT_TRUE(log.setFile(file, 100));
        // The file holds 48 bytes and this adds 5, so the limit is not reached and nothing moves.
        log.write("next");
        EXPECT_EQ(log.pending().size(), 1u);
    }
    EXPECT_EQ(read(file), lines89 + "next\n");
    // A missing folder is reported as failure and not created.
    EXPECT_FALSE(Log().setFile(dir / "no-such-folder" / "vollary.log", 100));
    fs::remove_all(dir);
}

TEST(Log, ErrorsReachTheTerminalUnlessTheLogIsQuiet) {
    for (bool echoErrors : {true, false}) {
        Log log;
        // This silences ordinary lines only; errors have their own switch, so "chatter" stays off
        // the terminal in both passes while both lines are still kept.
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
