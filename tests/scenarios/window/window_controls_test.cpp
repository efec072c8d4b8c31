// The windowed game driven the way a player's devices drive it: a controller attached through SDL
// (a virtual one, whose buttons travel SDL's own game controller path), keys and the window's focus.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/headless_run.h"
#include "tests/support/picture.h"

using namespace vollary::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class WindowControls : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    }
    // Runs the windowed game by its own clock (--dt) for `frames` frames and reads its dump.
    json run(const std::string& args, const std::string& script, int frames, const std::string& env = "") {
        const fs::path file = dir.path() / "script.json", dump = dir.path() / "dump.json", err = dir.path() / "err.txt";
        std::ofstream(file) << script;
        const std::string cmd = env + " '" + gameBinary() + "' --seed 1 --quiet --dt 0.0166667 --frames " +
                                std::to_string(frames) + " --ranking-url http://127.0.0.1:1 --data-dir '" +
                                (dir.path() / "data").string() + "' --script '" + file.string() + "' --dump '" +
                                dump.string() + "' " + args;
        const int status = runUnderXvfb(cmd, err.string());
        EXPECT_EQ(status, 0) << readFile(err);
        std::ifstream in(dump);
        return in ? json::parse(in) : json();
    }
    TempDir dir;
};

int plays(const json& snap, const std::string& prefix) {
    int n = 0;
    for (const auto& a : snap.at("audio"))
        if (a.at("object").get<std::string>().rfind(prefix, 0) == 0) n += a.at("plays").get<int>();
    return n;
}

bool logHas(const json& dump, const std::string& text) {
    for (const auto& s : dump.at("snapshots"))
        for (const auto& l : s.at("log"))
            if (l.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(WindowControls, AVirtualControllerFlapsPausesAndNavigates) {
    // SDL delivers a virtual button with the next frame's events, so each press is seen a frame late.
    const std::string script = R"([
        {"frame": 30, "pad": "a", "action": "down"}, {"frame": 31, "pad": "a", "action": "up"},
        {"frame": 45, "dump": true},
        {"frame": 60, "pad": "start", "action": "down"}, {"frame": 61, "pad": "start", "action": "up"},
        {"frame": 80, "dump": true},
        {"frame": 90, "pad": "dpdown", "action": "down"}, {"frame": 91, "pad": "dpdown", "action": "up"},
        {"frame": 95, "dump": true},
        {"frame": 120, "pad": "a", "action": "down"}, {"frame": 121, "pad": "a", "action": "up"}])";
    const json d = run("--scene Zintaro", script, 130, "env VOLLARY_VIRTUAL_CONTROLLER=1");
    ASSERT_TRUE(d.is_object());
    const auto& s = d.at("snapshots");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(logHas(d, "Controller connected")) << "SDL's game controller API saw the controller";
    EXPECT_EQ(plays(s[0], "Cheeps/"), 1) << "A flapped once";
    EXPECT_EQ(findComponent(s[1], "InGameStatus", "InGameStatus")->at("isGamePaused"), true) << "Start paused";
    const auto focused = [](const json& snap) {
        for (const auto& c : snap.at("gui"))
            if (c.value("focused", false)) return c.at("text").get<std::string>();
        return std::string("<none>");
    };
    EXPECT_EQ(focused(s[1]), "Resume");
    EXPECT_EQ(focused(s[2]), "Back to main menu");
    EXPECT_EQ(s[3].at("scene"), "StartMenu") << "A chose the focused button";
}

namespace {

// Runs one case of window_session.sh (real X input under the virtual X server).
int session(const TempDir& dir, const std::string& which) {
    const std::string script = std::string(VOLLARY_SOURCE_DIR) + "/tests/scenarios/window/window_session.sh";
    return runUnderXvfb("bash '" + script + "' '" + gameBinary() + "' '" + dir.str() + "' " + which,
                        (dir.path() / (which + ".err")).string());
}

// The game started again on the data dir a session left, as a player starts it (no --screen): the
// last snapshot of its third frame, or null when it failed.
json startAgain(const TempDir& dir) {
    const fs::path data = dir.path() / "game", dump = dir.path() / "again.json";
    const int status = runUnderXvfb("'" + gameBinary() + "' --quiet --frames 3 --data-dir '" + data.string() +
                                        "' --dump '" + dump.string() + "'",
                                    (dir.path() / "again.err").string());
    EXPECT_EQ(status, 0) << readFile(dir.path() / "again.err");
    if (status != 0) return json();
    return json::parse(readFile(dump)).at("snapshots").back();
}

}  // namespace

TEST_F(WindowControls, ASecondWindowTakingTheFocusPausesAFlyingRun) {
    EXPECT_EQ(session(dir, "look-away"), 0) << readFile(dir.path() / "look-away.err");
}

TEST_F(WindowControls, F11FillsTheScreenAndTheNextStartOpensFullscreen) {
    ASSERT_EQ(session(dir, "f11"), 0) << readFile(dir.path() / "f11.err");
    const json last = startAgain(dir);
    ASSERT_TRUE(last.is_object());
    EXPECT_EQ(last.at("settings").at("Fullscreen"), 1);
    EXPECT_EQ(last.at("screen"), json::array({2100, 1600})) << "the whole of the virtual screen";
}

TEST_F(WindowControls, AResizedWindowOpensAtThatSizeNextTime) {
    ASSERT_EQ(session(dir, "resize"), 0) << readFile(dir.path() / "resize.err");
    const json last = startAgain(dir);
    ASSERT_TRUE(last.is_object());
    EXPECT_EQ(last.at("settings").at("Window width"), 900);
    EXPECT_EQ(last.at("screen"), json::array({900, 600}));
}

TEST_F(WindowControls, KeysAloneGoFromTheStartMenuIntoARunAndBack) {
    EXPECT_EQ(session(dir, "keyboard"), 0) << readFile(dir.path() / "keyboard.err");
}
