// A run played in a real window, with real X key presses and the wall clock's frame times, is
// recorded as it is played; the headless game plays its replay to the same bird in every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/runtime/replay.h"
#include "tests/support/headless_run.h"
#include "tests/support/picture.h"

using namespace vollary::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

TEST(WindowReplay, AWindowRunWithRealKeysReplaysHeadlessToTheSameBird) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    TempDir dir;
    const fs::path replay = dir.path() / "run.vrp", live = dir.path() / "live.jsonl", script = dir.path() / "play.sh";
    // Flaps typed into the window while it runs; the run ends after its frames, whenever the keys came.
    std::ofstream(script) << "SDL_AUDIODRIVER=dummy '" << gameBinary() << "' --seed 4 --quiet --data-dir '"
                          << (dir.path() / "data").string() << "' --scene Zintaro --screen 640x360 --frames 600"
                          << " --record '" << replay.string() << "' --trace '" << live.string() << "' &\n"
                          << "game=$!\n"
                          << "id=$(timeout 120 xdotool search --sync --onlyvisible --name '^Vollary$' | head -n 1)\n"
                          << "[ -n \"$id\" ] || { kill $game; exit 9; }\n"
                          << "xdotool windowfocus --sync \"$id\"\n"
                          << "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do xdotool key --clearmodifiers space; sleep 0.15; done\n"
                          << "timeout 240 tail --pid=$game -f /dev/null\n"
                          << "wait $game\n";
    const int status = runUnderXvfb("sh '" + script.string() + "'", (dir.path() / "err.txt").string());
    ASSERT_EQ(status, 0) << readFile(dir.path() / "err.txt");

    vollary::Replay r;
    std::string why;
    ASSERT_TRUE(vollary::loadReplayFile(replay.string(), "1.6", r, why)) << why;
    ASSERT_EQ(r.frameTimes.size(), 600u);
    // The wall clock's frame times, in whole ticks of 1/1024 s.
    std::set<double> distinct(r.frameTimes.begin(), r.frameTimes.end());
    for (double t : distinct) EXPECT_EQ(t * 1024, std::floor(t * 1024)) << t;
    bool pressed = false;
    for (const auto& e : r.events) pressed = pressed || e.kind == vollary::ReplayEvent::Kind::KeyDown;
    EXPECT_TRUE(pressed) << "no key reached the game";

    const fs::path again = dir.path() / "again.jsonl";
    const auto replayed = runHeadless({"--replay", replay.string(), "--trace", again.string()});
    ASSERT_EQ(replayed.status, 0) << replayed.stderrText;
    const auto a = lines(readFile(live)), b = lines(readFile(again));
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k], b[k]) << "frame " << k;
}
