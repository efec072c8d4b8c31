// The headless runner's contract, checked on the small runner test scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/headless_run.h"

using namespace vollary::test;
namespace fs = std::filesystem;

// Starts the game binary headless with a command line and a JSON script of frame events, then
// judges the run by its exit status, its stderr text, the snapshots in its dump and what it left
// in the data directory. Snapshots come in run order: one for a scripted dump event, then one for
// the end of the run. Tests about stored state pass the same temporary directory to several runs,
// so an earlier run's files are the next run's input. Bad input is checked through a table of
// cases that must end with status 2, one stderr line and no data directory.
TEST(Runner, RunsFramesAndWritesFinalSnapshot) {
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "30", "--screen", "800x600", "--platform", "android"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.dump["snapshots"].size(), 1u);
    const auto& s = r.dump["snapshots"][0];
    // Frames count from 0, so a run of 30 frames ends in frame 29. With a step of 1/60 second the
    // clock then reads 29/60, about 0.483, not 0.5.
    EXPECT_EQ(s["frame"], 29);
    EXPECT_NEAR(s["time"].get<double>(), 29.0 / 60.0, 1e-9);
    EXPECT_EQ(s["scene"], "RunnerTest");
    EXPECT_EQ(s["screen"], nlohmann::json::array({800, 600}));
    EXPECT_EQ(s["platform"], "android");
    EXPECT_EQ(s["quit"], false);
    const auto* probe = findComponent(s, "Probe", "RunnerProbe");
    ASSERT_NE(probe, nullptr);
    // This is a count of updates, not a frame number, so it is 30 while the snapshot above says
    // frame 29.
    EXPECT_EQ((*probe)["frames"], 30);
    EXPECT_EQ((*probe)["started"], true);
    ASSERT_NE(findObject(s, "Probe/Child"), nullptr);
    // Only the presence of these keys is checked. Readers of a dump can then index them without
    // asking first, even where a run has nothing to report.
    for (const char* key : {"settings", "log", "gui", "overlays", "objects", "http", "audio", "camera"})
        EXPECT_TRUE(s.contains(key)) << key;
}

TEST(Runner, KeysDumpsSetAndSettingsApplyAtTheirFrame) {
    // The events stand out of frame order on purpose of the check: frame 12 comes before 5, and 0
    // after both. The expected values hold only if each event acts at its own frame, wherever it
    // stands in the array.
    const std::string script = R"([
      {"frame": 2, "key": "space", "action": "down"},
      {"frame": 12, "key": "space", "action": "up"},
      {"frame": 5, "dump": true},
      {"frame": 0, "settings": {"Tubes": 12, "nick": "Wren"}},
      {"frame": 3, "set": {"object": "Probe", "component": "RunnerProbe", "field": "speed", "value": 6}},
      {"frame": 4, "set": {"object": "Probe/Child", "position": [5, 6, 7]}},
      {"frame": 20, "key": "t", "action": "down"},
      {"frame": 14, "key": "shift", "action": "down"},
      {"frame": 15, "key": "shift", "action": "up"}
    ])";
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "25"}, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The dump event at frame 5 gives the first snapshot and the end of the run, frame 24, the
    // second.
    ASSERT_EQ(r.dump["snapshots"].size(), 2u);
    const auto& first = r.dump["snapshots"][0];
    EXPECT_EQ(first["frame"], 5);
    // By frame 5 only space has gone down, at frame 2. Holding it counts as one jump, not one per
    // frame.
    EXPECT_EQ((*findComponent(first, "Probe", "RunnerProbe"))["jumps"], 1);
    EXPECT_EQ(first["settings"]["nick"], "Wren");
    // The position was set at frame 4, so the dump one frame later must show the middle value of
    // [5, 6, 7].
    EXPECT_EQ((*findObject(first, "Probe/Child"))["position"][1], 6.0);
    const auto& last = r.dump["snapshots"][1];
    // Held from frame 2 to 11: 10 frames; speed 2 for one frame, then 6 for nine.
    const double x = (*findObject(last, "Probe"))["position"][0];
    // The sum is (2 + 54) / 60, about 0.9333. The set at frame 3 has to act before that frame's
    // movement: one frame later would give two frames at speed 2 and a sum of 52 / 60. The
    // tolerance leaves room for single-precision positions.
    EXPECT_NEAR(x, (2.0 * 1 + 6.0 * 9) / 60.0, 1e-4);
    // The script stores 12 at frame 0, and the press of t at frame 20 accounts for the step to 13.
    // This shows that a key handler works on the value a settings event wrote.
    EXPECT_EQ(last["settings"]["Tubes"], 13);
    EXPECT_EQ((*findComponent(last, "Probe", "RunnerProbe"))["jumps"], 2) << "shift is on Jump too";
    bool logged = false;
    // The log may hold other lines before or after, so one match anywhere is enough.
    for (auto& line : last["log"]) logged |= line == "Tubes now 13";
    EXPECT_TRUE(logged);
}

TEST(Runner, SameSeedSameRun) {
    auto a = runHeadless({"--scene", "RunnerTest", "--frames", "10", "--seed", "9"});
    auto b = runHeadless({"--scene", "RunnerTest", "--frames", "10", "--seed", "9"});
    ASSERT_EQ(a.status, 0);
    // The whole dumps are compared, not chosen fields. A wall-clock time, a random value outside
    // the seed or a path that differs between runs would break this as soon as it got into a
    // snapshot.
    EXPECT_EQ(a.dump, b.dump);
}

TEST(Runner, QuitEndsTheRunAfterThatFrame) {
    auto r =
        runHeadless({"--scene", "RunnerTest", "--frames", "100"}, R"([{"frame": 7, "key": "q", "action": "down"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The 100 frames are an upper limit here. The quit comes in frame 7, and that frame still
    // completes and gives the last snapshot, so its number is 7 and not 99.
    const auto& s = r.dump["snapshots"].back();
    EXPECT_EQ(s["quit"], true);
    EXPECT_EQ(s["frame"], 7);
}

TEST(Runner, SettingsPersistBetweenRunsInTheDataDir) {
    TempDir data;
    auto a = runHeadless({"--scene", "RunnerTest", "--frames", "3"}, R"([{"frame": 1, "settings": {"nick": "Wren"}}])",
                         data.str());
    ASSERT_EQ(a.status, 0) << a.stderrText;
    // This run has an empty script, so the nickname can only have come from what the first run
    // stored in the shared directory.
    auto b = runHeadless({"--scene", "RunnerTest", "--frames", "1"}, "[]", data.str());
    EXPECT_EQ(b.dump["snapshots"][0]["settings"]["nick"], "Wren");
    EXPECT_TRUE(fs::exists(data.path() / "device-id"));
}

TEST(Runner, PauseBroadcasterTogglesOnEscape) {
    // Escape has to go up in frame 2 before it can go down again in frame 3; two presses without a
    // release would not be two toggles. The dump in frame 2 catches the paused state, and the
    // final snapshot in frame 5 the state after the second press.
    auto r =
        runHeadless({"--scene", "RunnerTest", "--frames", "6"},
                    R"([{"frame": 1, "key": "escape", "action": "down"}, {"frame": 2, "key": "escape", "action": "up"},
                             {"frame": 2, "dump": true},
                             {"frame": 3, "key": "escape", "action": "down"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ((*findComponent(r.dump["snapshots"][0], "Status", "InGameStatus"))["isGamePaused"], true);
    // The probe sits on another object than the status component, so its own flag shows that the
    // pause was passed on and not just recorded.
    EXPECT_EQ((*findComponent(r.dump["snapshots"][0], "Probe", "RunnerProbe"))["paused"], true);
    EXPECT_EQ((*findComponent(r.dump["snapshots"][1], "Status", "InGameStatus"))["isGamePaused"], false);
}

// One row of the bad-input table. Rows about the command line carry the empty script "[]", so the
// script can't be the reason for their failure.
struct BadInput {
    std::vector<std::string> args;
    std::string script;
    std::string expect;  // part of the stderr line
};

class RunnerBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RunnerBadInput, ExitsTwoWithOneLineAndWritesNothing) {
    TempDir data;
    const auto& p = GetParam();
    std::vector<std::string> args = p.args;
    // The data directory is a child that does not exist yet. The temporary folder itself is there
    // before the run, so only a new child can show whether the run wrote something.
    auto r = runHeadless(args, p.script, (data.path() / "d").string());
    EXPECT_EQ(r.status, 2) << r.stderrText;
    EXPECT_NE(r.stderrText.find(p.expect), std::string::npos) << r.stderrText;
    // Counting line breaks checks the shape of the message as well: a line break inside a quoted
    // caption or key must come out escaped, or the count would be above one.
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_FALSE(fs::exists(data.path() / "d")) << "data dir was written";
}

// Messages name an event by its frame and its index in the script array from 0, so "frame 5, event
// 1" is the second event. nth counts from 0 too: nth 2 asks for a third 'Twin', hence "3 times".
// The number 4294967296 is 2 to the power 32 and would become 0 if cut to 32 bits, so the range
// must be checked before narrowing. Clicks on absent captions fail only when their frame is
// reached, after earlier events have acted, so the no-write rule covers half-played runs as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerBadInput,
    ::testing::Values(
        BadInput{{"--scene", "Nowhere"}, "[]", "unknown scene 'Nowhere'"},
        BadInput{{"--scene", "RunnerTest"}, "{not json", "script is not valid JSON"},
        BadInput{{"--scene", "RunnerTest"}, R"({"frame": 1})", "JSON array"},
        BadInput{{"--scene", "RunnerTest"}, R"([{"frame": 1, "jump": true}])", "frame 1, event 0: unknown event"},
        BadInput{{"--scene", "RunnerTest"}, R"([{"frame": 1, "key": "f13", "action": "down"}])", "unknown key \"f13\""},
        BadInput{{"--scene", "RunnerTest"}, R"([{"frame": -1, "dump": true}])", "\"frame\" must be"},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 2, "set": {"object": "Nobody", "component": "X", "field": "y", "value": 1}}])",
                 "frame 2, event 0 (set): no object 'Nobody'"},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 2, "set": {"object": "Probe", "component": "X", "field": "y", "value": 1}}])",
                 "has no component 'X'"},
        BadInput{
            {"--scene", "RunnerTest"},
            R"([{"frame": 2, "set": {"object": "Probe", "component": "RunnerProbe", "field": "nope", "value": 1}}])",
            "no field 'nope'"},
        BadInput{
            {"--scene", "RunnerTest"},
            R"([{"frame": 2, "set": {"object": "Probe", "component": "RunnerProbe", "field": "frames", "value": "x"}}])",
            "field 'frames' expects a whole number"},
        BadInput{{"--scene", "RunnerTest", "--frames", "10"},
                 R"([{"frame": 1, "settings": {"nick": "Wren"}}, {"frame": 5, "click": "No such button"}])",
                 "frame 5, event 1 (click): no control shows the caption 'No such button'"},
        BadInput{{"--scene", "RunnerTest", "--frames", "10"},
                 R"([{"frame": 3, "click": "Twin", "nth": 2}])",
                 "frame 3, event 0 (click): no control shows the caption 'Twin' 3 times"},
        BadInput{{"--scene", "RunnerTest", "--frames", "10"},
                 R"([{"frame": 3, "click": "Press", "kind": "toggle"}])",
                 "frame 3, event 0 (click): no control shows the caption 'Press' as a toggle"},
        BadInput{{"--scene", "RunnerTest"}, R"([{"frame": 1, "click": "Press", "nth": -1}])", "\"nth\" must be"},
        BadInput{
            {"--scene", "RunnerTest"}, R"([{"frame": 1, "click": "Press", "nth": 4294967296}])", "\"nth\" must be"},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 1, "touch": "began", "id": 4294967296, "at": [1, 2]}])",
                 "\"id\" must be a whole number"},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 1, "touch": "pressed", "id": 1, "at": [1, 2]}])",
                 "frame 1, event 0 (touch): unknown touch phase \"pressed\""},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 1, "mouse": "down"}])",
                 "frame 1, event 0 (mouse): missing \"at\""},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 1, "settings": {"Tubes": 1.5}}])",
                 "frame 1, event 0 (settings): setting \"Tubes\" must be"},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 0, "dump": true}, {"frame": 1, "key": "space", "action": "hold"}])",
                 "frame 1, event 1 (key): \"action\" must be"},
        BadInput{{"--frames", "zero"}, "[]", "--frames must be a whole number"},
        BadInput{{"--http-frames", "0"}, "[]", "--http-frames must be a whole number from 1"},
        // Texts with line breaks, quotes and control characters stay inside the one line, quoted.
        BadInput{{"--scene", "RunnerTest", "--frames", "10"},
                 R"([{"frame": 3, "click": "Two\nlines 'q' \u0001"}])",
                 R"(no control shows the caption 'Two\nlines \'q\' \x01')"},
        BadInput{{"--scene", "RunnerTest"},
                 R"([{"frame": 1, "key": "a\r\nb", "action": "down"}])",
                 R"(unknown key "a\r\nb")"},
        BadInput{{"--scene", "RunnerTest", "--frames", "5"},
                 R"([{"frame": 2, "set": {"object": "No\nbody", "component": "X", "field": "y", "value": 1}}])",
                 R"(no object 'No\nbody')"},
        BadInput{{"--scene", "RunnerTest"}, "[{\"frame\": 1,\n\"key\": \"a\",\n oops}]", "script is not valid JSON"},
        BadInput{{"--platform", "am\niga"}, "[]", R"(unknown platform 'am\niga')"},
        BadInput{{"--scene"}, "[]", "--scene needs a value"},
        BadInput{{"--screen", "1080"}, "[]", "--screen must be WIDTHxHEIGHT"},
        BadInput{{"--dt", "0"}, "[]", "--dt must be a number of seconds above 0"},
        BadInput{{"--ranking-url", "ftp://127.0.0.1"}, "[]", "--ranking-url must start with http"},
        BadInput{{"--platform", "amiga"}, "[]", "unknown platform 'amiga'"},
        BadInput{{"--bogus"}, "[]", "unknown option '--bogus'"}));

TEST(Runner, BadInputLeavesAnExistingDataDirAsItWas) {
    TempDir data;
    auto a = runHeadless({"--scene", "RunnerTest", "--frames", "2"}, R"([{"frame": 0, "settings": {"nick": "Wren"}}])",
                         data.str());
    ASSERT_EQ(a.status, 0);
    // The new nickname is set at frame 1 and the click fails at frame 5. A run that wrote settings
    // straight to the directory would leave "Crow" behind.
    auto b =
        runHeadless({"--scene", "RunnerTest", "--frames", "10"},
                    R"([{"frame": 1, "settings": {"nick": "Crow"}}, {"frame": 5, "click": "Missing"}])", data.str());
    EXPECT_EQ(b.status, 2);
    // A third run reads the store back the way a player's next start would, so the check does not
    // depend on the storage format.
    auto c = runHeadless({"--scene", "RunnerTest", "--frames", "1"}, "[]", data.str());
    EXPECT_EQ(c.dump["snapshots"][0]["settings"]["nick"], "Wren");
}

TEST(Runner, BadInputPutsBackAnUnreadableStoreExactlyAsItWas) {
    TempDir data;
    const std::string garbage = "this is not a settings database\n";
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the game starts.
    std::ofstream(data.path() / "settings.db") << garbage;
    std::ofstream(data.path() / "device-id") << "0123456789abcdef0123456789abcdef\n";
    auto r =
        runHeadless({"--scene", "RunnerTest", "--frames", "10"}, R"([{"frame": 3, "click": "Missing"}])", data.str());
    EXPECT_EQ(r.status, 2);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(data.path())) names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // The exact list also rules out leftovers, such as a copy of the store moved aside during the
    // run and not moved back.
    EXPECT_EQ(names, (std::vector<std::string>{"device-id", "settings.db"}));
    std::ifstream in(data.path() / "settings.db");
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing the content shows that the old file itself is back, not a fresh store under the
    // same name.
    EXPECT_EQ(back, garbage);
}

TEST(Runner, AFolderInTheIdentitysPlaceIsMovedAsideAndPutBackOnBadInput) {
    TempDir data;
    // The folder gets a child so that the original can be told from a new, empty folder of the
    // same name.
    fs::create_directories(data.path() / "device-id" / "kept");
    auto bad =
        runHeadless({"--scene", "RunnerTest", "--frames", "10"}, R"([{"frame": 3, "click": "Missing"}])", data.str());
    EXPECT_EQ(bad.status, 2) << bad.stderrText;
    EXPECT_TRUE(fs::is_directory(data.path() / "device-id" / "kept"));
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(data.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"device-id"});

    // The same directory is used again, now with input that succeeds. The move aside must last
    // this time, with a regular file in the folder's place.
    auto good = runHeadless({"--scene", "RunnerTest", "--frames", "2"}, "[]", data.str());
    ASSERT_EQ(good.status, 0) << good.stderrText;
    EXPECT_TRUE(fs::is_regular_file(data.path() / "device-id"));
    bool said = false;
    for (auto& line : good.dump["snapshots"][0]["log"])
        said |= line.get<std::string>().find("Device identity:") != std::string::npos;
    EXPECT_TRUE(said);
    // An entry counts when its name starts with the prefix, which is what rfind from position 0
    // tests, and it still holds "kept". Exactly one is expected, so the failed run before must not
    // have left another.
    int aside = 0;
    for (auto& e : fs::directory_iterator(data.path()))
        aside +=
            e.path().filename().string().rfind("device-id.corrupt-", 0) == 0 && fs::is_directory(e.path() / "kept");
    EXPECT_EQ(aside, 1);
}

TEST(Runner, UnreadableStoreIsMovedAsideAndTheRunGoesOn) {
    TempDir data;
    std::ofstream(data.path() / "settings.db") << "garbage";
    // The nickname is set after the unreadable file was met, which shows that the run goes on with
    // a store that takes new values.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "3"}, R"([{"frame": 1, "settings": {"nick": "Wren"}}])",
                         data.str());
    ASSERT_EQ(r.status, 0) << r.stderrText;
    int moved = 0;
    for (auto& e : fs::directory_iterator(data.path()))
        moved += e.path().filename().string().rfind("settings.db.corrupt-", 0) == 0;
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(r.dump["snapshots"][0]["settings"]["nick"], "Wren");
    // The log has to name the moved file, so that a user can find the old data.
    bool reported = false;
    for (auto& line : r.dump["snapshots"][0]["log"])
        reported |= line.get<std::string>().find("settings.db.corrupt-") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(Runner, BadInputRemovesTheFoldersItMadeForANewDataDir) {
    TempDir root;
    // Three levels are absent below the root: a, b and data. Removing only the innermost would
    // leave a/b behind and the root not empty.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "10"}, R"([{"frame": 3, "click": "Missing"}])",
                         (root.path() / "a" / "b" / "data").string());
    EXPECT_EQ(r.status, 2) << r.stderrText;
    EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(Runner, HelpExplainsEveryOptionOnALineOfItsOwn) {
    TempDir dir;
    const fs::path file = dir.path() / "help.txt";
    // The binary is started through the shell, not through runHeadless, because plain text is
    // wanted here and not a dump. The single quotes keep paths with spaces together. Only stdout
    // goes to the file, so help printed to stderr would not be found.
    ASSERT_EQ(std::system(("'" + gameBinary() + "' --help >'" + file.string() + "'").c_str()), 0);
    std::ifstream in(file);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An option must follow a line break and two spaces and be followed by a space or a comma.
    // Without both ends "--screen" would be found in "--screenshot", and a mention in another
    // option's text would count as its own line.
    for (const char* option : {"--headless", "--scene", "--frames", "--dt", "--seed", "--screen", "--platform",
                               "--data-dir", "--ranking-url", "--device-id", "--script", "--dump", "--autopilot",
                               "--http-frames", "--quiet", "--verbose", "--fullscreen", "--screenshot", "--help"})
        EXPECT_TRUE(out.find("\n  " + std::string(option) + " ") != std::string::npos ||
                    out.find("\n  " + std::string(option) + ",") != std::string::npos)
            << option << " in\n"
            << out;
}
