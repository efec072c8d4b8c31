// How the window starts: the shader programs one start compiles, the next links from the data dir;
// and a kept program the driver no longer takes is compiled again without the player noticing.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/support/headless_run.h"
#include "tests/support/picture.h"

using namespace vollary::test;
namespace fs = std::filesystem;

namespace {

struct Start {
    int status = -1;
    int fromCache = -1, compiled = -1;
    std::string err;
};

// One start to the first frame, with the start-up line that tells how the programs were built.
Start start(const TempDir& dir) {
    const std::string cmd = "env VOLLARY_STARTUP_TIME=1 SDL_AUDIODRIVER=dummy '" + gameBinary() +
                            "' --seed 1 --quiet --frames 1 --screen 320x180 --data-dir '" +
                            (dir.path() / "data").string() + "'";
    Start s;
    s.status = runUnderXvfb(cmd, (dir.path() / "err.txt").string());
    s.err = readFile(dir.path() / "err.txt");
    std::smatch m;
    if (std::regex_search(s.err, m, std::regex(R"(shader programs: (\d+) from the cache, (\d+) compiled)"))) {
        s.fromCache = std::stoi(m[1]);
        s.compiled = std::stoi(m[2]);
    }
    return s;
}

}  // namespace

TEST(WindowStart, TheNextStartLinksItsShadersFromWhatThisOneCompiled) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    const Start first = start(dir);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_GT(first.compiled, 0) << first.err;
    EXPECT_EQ(first.fromCache, 0) << first.err;
    const fs::path kept = dir.path() / "data" / "shaders";
    if (!fs::exists(kept)) GTEST_SKIP() << "this driver hands out no program binaries";

    const Start second = start(dir);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.compiled, 0) << second.err;
    EXPECT_EQ(second.fromCache, first.compiled) << second.err;

    // Kept programs the driver refuses (spoilt here; a driver update does the same) are compiled
    // again and kept anew.
    for (const auto& f : fs::directory_iterator(kept)) std::ofstream(f.path(), std::ios::binary) << "not a program";
    const Start third = start(dir);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(third.compiled, first.compiled) << third.err;
    const Start fourth = start(dir);
    EXPECT_EQ(fourth.fromCache, first.compiled) << fourth.err;
}
