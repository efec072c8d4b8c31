// The windowed game as a player starts it: sound through SDL's file audio driver, and a terminal
// that shows start-up lines and errors while the log goes to its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/support/headless_run.h"
#include "tests/support/picture.h"

using namespace vollary::test;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;  // the mixer's rate; the disk driver writes 32-bit float stereo as asked

// A stretch of sound in the file: from and to in seconds, and its loudest sample.
struct Burst {
    double from, to;
    float peak;
};

// Non-silent stretches of at least 20 ms; gaps shorter than 50 ms do not split one.
std::vector<Burst> bursts(const std::vector<float>& stereo) {
    constexpr int kWindow = kRate / 200;  // 5 ms
    std::vector<Burst> out;
    const size_t frames = stereo.size() / 2;
    double lastLoud = -1;
    for (size_t w = 0; w * kWindow < frames; ++w) {
        float peak = 0;
        for (size_t i = w * kWindow * 2; i < std::min(frames, (w + 1) * kWindow) * 2; ++i)
            peak = std::max(peak, std::fabs(stereo[i]));
        if (peak < 0.02f) continue;
        const double t = static_cast<double>(w * kWindow) / kRate;
        if (!out.empty() && t - lastLoud < 0.05) {
            out.back().to = t + 0.005;
            out.back().peak = std::max(out.back().peak, peak);
        } else {
            out.push_back({t, t + 0.005, peak});
        }
        lastLoud = t;
    }
    std::erase_if(out, [](const Burst& b) { return b.to - b.from < 0.02; });
    return out;
}

std::vector<float> readSamples(const fs::path& raw) {
    const std::string bytes = readFile(raw);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

class WindowSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    }
    // Runs the windowed game with the disk audio driver; returns the samples it played.
    std::vector<float> play(const std::string& args, const std::string& script) {
        const fs::path raw = dir.path() / "sound.raw";
        std::ofstream(dir.path() / "script.json") << script;
        // By the game's own clock, shown in real time: the run lasts as long wherever it runs, and the
        // sound card plays along.
        const std::string cmd = "env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "' '" + gameBinary() +
                                "' --seed 1 --dt 0.0166667 --quiet --data-dir '" + (dir.path() / "data").string() + "' --script '" +
                                (dir.path() / "script.json").string() + "' " + args;
        const int status = runUnderXvfb(cmd, (dir.path() / "err.txt").string());
        EXPECT_EQ(status, 0) << readFile(dir.path() / "err.txt");
        return readSamples(raw);
    }
    TempDir dir;
};

}  // namespace

TEST_F(WindowSound, AFlapChirpsAndTheCrashSoundsInTheDeviceOutput) {
    // The music is muted so that only the chirp and the crash are heard; the bird flaps once and
    // then falls until it hits the ground.
    const auto samples = play("--scene Zintaro --frames 150 --screen 640x360", R"([
      {"frame": 0, "set": {"object": "MainCamera", "component": "AudioSource", "field": "mute", "value": true}},
      {"frame": 2, "key": "space", "action": "down"}, {"frame": 3, "key": "space", "action": "up"}])");
    ASSERT_GT(samples.size(), static_cast<size_t>(kRate)) << "the device ran for a while";
    const auto found = bursts(samples);
    std::string seen;
    for (const Burst& b : found)
        seen += " [" + std::to_string(b.from) + ", " + std::to_string(b.to) + "] peak " + std::to_string(b.peak);
    ASSERT_EQ(found.size(), 2u) << "a chirp, then the crash:" << seen;
    const Burst& chirp = found[0];
    const Burst& crash = found[1];
    EXPECT_LT(chirp.to - chirp.from, 0.6) << seen;
    EXPECT_GT(crash.from, chirp.to) << seen;
    EXPECT_GT(crash.peak, chirp.peak) << seen;
}

TEST_F(WindowSound, SoundsSwitchedOffInTheOptionsKeepTheWholeRunSilent) {
    // Off as the options screen stores it; then through the menu into a run with a flap and a crash.
    const auto samples = play("--frames 150 --screen 640x360", R"([
      {"frame": 0, "settings": {"SoundsOn": 0}},
      {"frame": 2, "click": "Start Game"}, {"frame": 6, "click": "Play Arcade"},
      {"frame": 12, "key": "space", "action": "down"}, {"frame": 13, "key": "space", "action": "up"}])");
    ASSERT_GT(samples.size(), static_cast<size_t>(kRate)) << "the device ran for a while";
    const float peak = std::transform_reduce(
        samples.begin(), samples.end(), 0.f, [](float a, float b) { return std::max(a, b); },
        [](float s) { return std::fabs(s); });
    EXPECT_LT(peak, 1e-4f);
}

TEST_F(WindowSound, TheTerminalShowsStartUpLinesOnlyAndTheLogGoesToItsFile) {
    auto run = [&](const std::string& extra) {
        const std::string cmd = "env SDL_AUDIODRIVER=dummy '" + gameBinary() + "' --seed 1 --data-dir '" +
                                (dir.path() / "data").string() +
                                "' --scene Zintaro --autopilot --frames 60 --screen 320x180" + extra;
        const int status = runUnderXvfb(cmd, (dir.path() / "err.txt").string());
        EXPECT_EQ(status, 0) << readFile(dir.path() / "err.txt");
        return readFile(dir.path() / "err.txt");
    };
    const std::string quiet = run("");
    EXPECT_EQ(quiet.find("Start achievement"), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("vollary.log"), std::string::npos) << "where the log is:\n" << quiet;
    const std::string log = readFile(dir.path() / "data" / "vollary.log");
    EXPECT_NE(log.find("Start achievement"), std::string::npos) << log.substr(0, 400);

    const std::string verbose = run(" --verbose");
    EXPECT_NE(verbose.find("Start achievement"), std::string::npos) << verbose.substr(0, 400);
}

// A machine whose sound library has no card to give: the game falls back to silence and the
// terminal holds its own one line about it, none of the library's. (ALSA asked for a card that
// no machine has, so the open fails wherever the test runs.)
TEST_F(WindowSound, WithoutASoundCardTheTerminalShowsOnlyTheGamesLine) {
    const std::string cmd = "env SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 '" + gameBinary() + "' --seed 1 --data-dir '" +
                            (dir.path() / "data").string() + "' --frames 5 --screen 320x180";
    const int status = runUnderXvfb(cmd, (dir.path() / "err.txt").string());
    const std::string err = readFile(dir.path() / "err.txt");
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    size_t lines = 0;
    for (size_t at = err.find("No audio device"); at != std::string::npos; at = err.find("No audio device", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << err;
}

// A player makes the window larger with real X requests, without turning it: the menu is styled
// again for the new short side and every control stands inside the new window.
TEST_F(WindowSound, AResizedWindowRestylesTheMenuForItsNewSize) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    const fs::path script = dir.path() / "resize.sh";
    const fs::path dump = dir.path() / "dump.json";
    std::ofstream(script) << "SDL_AUDIODRIVER=dummy '" << gameBinary() << "' --seed 1 --quiet --data-dir '"
                          << (dir.path() / "data").string() << "' --screen 540x960 --dump '" << dump.string() << "' &\n"
                          << "game=$!\n"
                          << "id=$(timeout 120 xdotool search --sync --onlyvisible --name '^Vollary$' | head -n 1)\n"
                          << "[ -n \"$id\" ] || { kill $game; exit 9; }\n"
                          << "xdotool windowsize --sync \"$id\" 720 1280\n"
                          << "xdotool windowfocus --sync \"$id\"\n"
                          // Escape on the main menu quits; the dump is written with that frame.
                          << "xdotool key --clearmodifiers Escape\n"
                          << "timeout 120 tail --pid=$game -f /dev/null\n"
                          << "wait $game\n";
    const int status = runUnderXvfb("sh '" + script.string() + "'", (dir.path() / "err.txt").string());
    ASSERT_EQ(status, 0) << readFile(dir.path() / "err.txt");
    const auto snap = nlohmann::json::parse(readFile(dump))["snapshots"].back();
    EXPECT_EQ(snap["quit"], true);
    EXPECT_EQ(snap["screen"], nlohmann::json::array({720, 1280}));
    bool sawButton = false;
    for (const auto& c : snap["gui"]) {
        const auto& r = c["rect"];
        EXPECT_GE(r[0].get<double>(), 0.0) << c.dump();
        EXPECT_LE(r[0].get<double>() + r[2].get<double>(), 720.5) << c.dump();
        EXPECT_LE(r[1].get<double>() + r[3].get<double>(), 1280.5) << c.dump();
        if (c["kind"] == "button" && c["text"] == "Start Game") {
            sawButton = true;
            EXPECT_EQ(c["style"]["fontSize"], 720 / 11) << "styled for the new short side";
        }
    }
    EXPECT_TRUE(sawButton);
}
