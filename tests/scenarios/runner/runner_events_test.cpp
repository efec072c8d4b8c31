// Every kind of script event on the runner test scene: pointer, touches, clicks on each kind of
// control, typing, set and settings, and what the snapshots report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/wait.h>

#include "tests/support/headless_run.h"

using namespace vollary::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Plays event scripts on the RunnerTest scene and compares what its panel and probe recorded with
// the events sent; a few cases use a flight scene or the start menu. A script's dumps come first
// in the snapshots and the one from the last frame closes them, so a run of 6 frames ends with
// frame 5. The later tests turn to the command line: defaults, platform names, masking of the
// device identifier, and the exit status, which is 0 for success, 1 for an internal failure and 2
// for a bad script value.
const json& panel(const json& snapshot) { return *findComponent(snapshot, "Panel", "RunnerPanel"); }
// Like panel, this needs a snapshot of the RunnerTest scene, since the component pointer is
// dereferenced without a check.
const json& probe(const json& snapshot) { return *findComponent(snapshot, "Probe", "RunnerProbe"); }

// The one control of this kind with this caption.
json control(const json& snapshot, const std::string& kind, const std::string& text, size_t nth = 0) {
    // The counter moves only when kind and text both match, because && stops at the first false
    // part. With nth = 1 the first match is passed over and the second returned.
    size_t seen = 0;
    for (const auto& c : snapshot["gui"])
        if (c["kind"] == kind && c["text"] == text && seen++ == nth) return c;
    // Becomes a JSON null, which callers detect with is_null().
    return nullptr;
}

// "x,y" of a rectangle's centre, as the probe writes pointer positions.
std::string centre(const json& rect) {
    // A rectangle is x, y, width, height: [10, 20, 100, 40] has its centre at 60,40.
    const double x = rect[0].get<double>() + rect[2].get<double>() / 2;
    const double y = rect[1].get<double>() + rect[3].get<double>() / 2;
    // The casts drop the fraction, so a centre at 60.5 is written as 60.
    return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
}

// The whole line has to be equal; a line that merely contains the text does not count.
bool hasLine(const json& lines, const std::string& line) {
    return std::any_of(lines.begin(), lines.end(), [&](const json& l) { return l == line; });
}

// Keys of an object (JSON keys have no order).
std::set<std::string> keysOf(const json& object) {
    // Comparing two sets reports a key too many as well as a key missing.
    std::set<std::string> out;
    for (auto& [k, v] : object.items()) out.insert(k);
    return out;
}

}  // namespace

TEST(RunnerEvents, ClickPressesAtTheControlCentreAndReleasesInTheNextFrame) {
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "6"}, R"([
      {"frame": 2, "click": "Press"}, {"frame": 2, "dump": true}, {"frame": 3, "dump": true}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Two dumps from the script and the closing one from frame 5.
    ASSERT_EQ(r.dump["snapshots"].size(), 3u);
    const json& atPress = r.dump["snapshots"][0];
    const json& atRelease = r.dump["snapshots"][1];
    const std::string at = centre(control(atPress, "button", "Press")["rect"]);
    EXPECT_EQ(panel(atPress)["presses"], 0);  // a button answers when the pointer is released over it
    EXPECT_EQ(panel(atRelease)["presses"], 1);
    // Press and release carry the same point, the centre of the button as drawn in the press
    // frame.
    EXPECT_EQ(probe(atRelease)["pointer"], json::array({"2 down " + at, "3 up " + at}));
    // By the last frame the count is still 1, so the release was not taken for a second click.
    EXPECT_EQ(panel(r.dump["snapshots"][2])["presses"], 1);
}

// Without a kind, the first control with the caption is taken, whatever it is; nth counts from 0.
// The clicks stand two frames apart because each one takes a frame to press and another to
// release.
TEST(RunnerEvents, KindNarrowsTheMatchAndNthPicksAmongSeveral) {
    // A label and a button both show "Same"; two buttons show "Twin".
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "12"}, R"([
      {"frame": 1, "click": "Same"},
      {"frame": 3, "click": "Same", "kind": "button"},
      {"frame": 5, "click": "Twin", "nth": 1},
      {"frame": 7, "click": "Twin", "kind": "button", "nth": 0},
      {"frame": 9, "click": "Twin", "nth": 1}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& p = panel(r.dump["snapshots"].back());
    EXPECT_EQ(p["sameClicks"], 1);  // the first click hit the label, which comes first
    EXPECT_EQ(p["twinFirst"], 1);
    // Clicks in frames 5 and 9 ask for nth 1 and reach the second button; the one in frame 7 asks
    // for nth 0 and reaches the first.
    EXPECT_EQ(p["twinSecond"], 2);
}

TEST(RunnerEvents, GridCellsToggleAndTextFieldAreControlsWithTheirCaptions) {
    // A text field is found by its current content, so the second click on it has to ask for
    // "Wrens!". Clicking C before B makes the selection change twice, and the level must follow
    // the later click.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "16"}, R"([
      {"frame": 1, "click": "C"},
      {"frame": 3, "click": "B", "kind": "grid"},
      {"frame": 5, "click": "Tick"},
      {"frame": 7, "click": "Wren", "kind": "textfield"},
      {"frame": 9, "text": "s!"},
      {"frame": 10, "dump": true},
      {"frame": 11, "click": "Wrens!", "kind": "textfield"},
      {"frame": 13, "text": "\b\b\b"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& typed = r.dump["snapshots"][0];
    // Cell indices count from 0, so B, the second cell, is level 1.
    EXPECT_EQ(panel(typed)["level"], 1);
    EXPECT_EQ(panel(typed)["ticked"], true);
    EXPECT_EQ(panel(typed)["nick"], "Wrens!");
    // The dump shows each control's value: the grid's cells and selection, the tick, the text.
    const json grid = control(typed, "grid", "");
    ASSERT_FALSE(grid.is_null());
    ASSERT_EQ(grid["cells"].size(), 3u);
    EXPECT_EQ(grid["cells"][1]["text"], "B");
    EXPECT_EQ(grid["cells"][1]["rect"].size(), 4u);
    EXPECT_EQ(grid["selected"], 1);
    EXPECT_EQ(control(typed, "toggle", "Tick")["value"], true);
    EXPECT_EQ(control(typed, "textfield", "Wrens!")["value"], "Wrens!");
    // The raw string hands \b to the JSON parser, which turns it into a backspace. Three of them
    // cut "Wrens!" from six characters to "Wre".
    EXPECT_EQ(panel(r.dump["snapshots"].back())["nick"], "Wre");
}

TEST(RunnerEvents, TextWithoutAFocusedFieldTypesNowhere) {
    // No click comes before the text, so no field has the focus.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "4"}, R"([{"frame": 1, "text": "xyz"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(panel(r.dump["snapshots"].back())["nick"], "Wren");
}

TEST(RunnerEvents, MouseGoesDownAndUpWhereTheScriptSays) {
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "5"}, R"([
      {"frame": 1, "mouse": "down", "at": [10, 1900]}, {"frame": 3, "mouse": "up", "at": [30, 1910]}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The button is still held in frame 2, yet the probe lists just the two changes, at the points
    // given in the script.
    EXPECT_EQ(probe(r.dump["snapshots"].back())["pointer"], json::array({"1 down 10,1900", "3 up 30,1910"}));
}

TEST(RunnerEvents, TouchStaysStationaryUntilMovedOrEnded) {
    // The script says nothing for frames 2 and 4, and the runner fills them with a stationary
    // touch at the last known point. After "ended" in frame 5 the touch is gone, so frames 6 and 7
    // add no line.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "8"}, R"([
      {"frame": 1, "touch": "began", "id": 3, "at": [100, 1800]},
      {"frame": 3, "touch": "moved", "id": 3, "at": [120, 1780]},
      {"frame": 5, "touch": "ended", "id": 3, "at": [120, 1780]}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(probe(r.dump["snapshots"].back())["touches"],
              json::array({"1 3 began 100,1800", "2 3 stationary 100,1800", "3 3 moved 120,1780",
                           "4 3 stationary 120,1780", "5 3 ended 120,1780"}));
}

TEST(RunnerEvents, SetWritesBoolNumberAndTextFieldsAndEventsOfAFrameApplyInOrder) {
    // Two events write the nickname and two write the speed in the same frame. The later one in
    // the script must win, so the result is "Bo" and 9.5.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "3"}, R"([
      {"frame": 0, "settings": {"nick": "Ana"}}, {"frame": 0, "settings": {"nick": "Bo", "Tubes": -4}},
      {"frame": 1, "set": {"object": "Probe", "component": "RunnerProbe", "field": "speed", "value": 1}},
      {"frame": 1, "set": {"object": "Probe", "component": "RunnerProbe", "field": "speed", "value": 9.5}},
      {"frame": 1, "set": {"object": "Probe", "component": "RunnerProbe", "field": "godMode", "value": true}},
      {"frame": 1, "set": {"object": "Probe", "component": "RunnerProbe", "field": "label", "value": "tern"}},
      {"frame": 1, "set": {"object": "Panel", "component": "RunnerPanel", "field": "nick", "value": "Kit"}}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& s = r.dump["snapshots"].back();
    EXPECT_EQ(s["settings"]["nick"], "Bo");
    EXPECT_EQ(s["settings"]["Tubes"], -4);
    EXPECT_EQ(probe(s)["speed"], 9.5);
    EXPECT_EQ(probe(s)["godMode"], true);
    EXPECT_EQ(probe(s)["label"], "tern");
    EXPECT_FALSE(control(s, "textfield", "Kit").is_null());  // the GUI drew the new text
}

TEST(RunnerEvents, SetTakesAnArrayOfTheFieldsOwnShape) {
    // The dump for frame 1 stands last in the script, after an event for frame 2, and still shows
    // the state of frame 1: events are placed by their frame number.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "3"}, R"([
      {"frame": 1, "set": {"object": "Probe", "component": "RunnerProbe", "field": "levels", "value": [3, -1, 7]}},
      {"frame": 2, "set": {"object": "Probe", "component": "RunnerProbe", "field": "levels", "value": []}},
      {"frame": 1, "dump": true}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(probe(r.dump["snapshots"][0])["levels"], json::array({3, -1, 7}));
    // An empty array replaces the three earlier items instead of leaving them in place.
    EXPECT_EQ(probe(r.dump["snapshots"][1])["levels"], json::array());

    // A rigid body's velocity, a 3-vector, in a flight scene.
    auto z = runHeadless({"--scene", "Zintaro", "--frames", "2"}, R"([
      {"frame": 1, "set": {"object": "Bird", "component": "RigidBody", "field": "velocity", "value": [0, 50, 0]}}])");
    ASSERT_EQ(z.status, 0) << z.stderrText;
    const json* body = findComponent(z.dump["snapshots"].back(), "Bird", "RigidBody");
    ASSERT_NE(body, nullptr);
    // The limit is below the 50 that was written, since the velocity can change while the rest of
    // the frame runs.
    EXPECT_GT((*body)["velocity"][1].get<double>(), 40.0);

    // A wrong shape or item type is the usual one-line error.
    struct Bad {
        const char* object;
        const char* component;
        const char* field;
        // JSON text pasted into the script without quotes around it, so an array stays an array
        // and a string item brings its own quotes.
        const char* value;
        // Part of the message, looked up anywhere in the error output.
        const char* expect;
    };
    for (const Bad& b :
         {Bad{"Probe", "RunnerProbe", "levels", "[1, \"two\"]", "field 'levels' item 1 expects a whole number"},
          Bad{"Probe", "RunnerProbe", "levels", "[[1]]", "field 'levels' item 0 expects a whole number"},
          Bad{"Probe", "RunnerProbe", "speed", "[1]", "field 'speed' expects a number"},
          Bad{"Bird", "RigidBody", "velocity", "[1, 2]", "field 'velocity' expects an array of 3 numbers"},
          Bad{"Bird", "RigidBody", "velocity", "[1, 2, \"x\"]", "field 'velocity' expects numbers"}}) {
        // Names the bad value in a failure message, as the cases share the same checks.
        SCOPED_TRACE(b.value);
        // The rigid body cases need the flight scene's bird; the others use the probe of the test
        // scene.
        const std::string scene = std::string(b.object) == "Bird" ? "Zintaro" : "RunnerTest";
        const std::string script = std::string(R"([{"frame": 1, "set": {"object": ")") + b.object +
                                   R"(", "component": ")" + b.component + R"(", "field": ")" + b.field +
                                   R"(", "value": )" + b.value + "}}]";
        auto bad = runHeadless({"--scene", scene, "--frames", "3"}, script);
        // Status 2 stands for a script the runner rejects, apart from the 1 of an internal
        // failure.
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.stderrText.find(b.expect), std::string::npos) << bad.stderrText;
        // Exactly one newline means one complete line, with no trace or second message around it.
        EXPECT_EQ(std::count(bad.stderrText.begin(), bad.stderrText.end(), '\n'), 1) << bad.stderrText;
    }
}

TEST(RunnerEvents, DisabledDumpTakesNoSnapshotAndLogLinesAreNotRepeated) {
    // Key t goes down in frame 1, then up and down again within frame 4, which must count as a
    // second press.
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "6"}, R"([
      {"frame": 1, "key": "t", "action": "down"}, {"frame": 2, "dump": true}, {"frame": 3, "dump": false},
      {"frame": 4, "key": "t", "action": "up"}, {"frame": 4, "key": "t", "action": "down"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Frame 2 asks for a dump and frame 5 is the last; "dump": false in frame 3 adds nothing.
    ASSERT_EQ(r.dump["snapshots"].size(), 2u);
    const json& first = r.dump["snapshots"][0];
    const json& last = r.dump["snapshots"][1];
    EXPECT_EQ(first["frame"], 2);
    EXPECT_EQ(last["frame"], 5);
    EXPECT_TRUE(hasLine(first["log"], "Tubes now 1"));
    // A snapshot's log starts after the previous snapshot, so the line already reported in frame 2
    // must not come back in frame 5.
    EXPECT_FALSE(hasLine(last["log"], "Tubes now 1"));
    EXPECT_TRUE(hasLine(last["log"], "Tubes now 2"));
}

TEST(RunnerEvents, SnapshotKeysAndTheirFormats) {
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "6", "--dt", "0.05", "--screen", "1200x1600"},
                         R"([{"frame": 1, "key": "b", "action": "down"}, {"frame": 2, "key": "b", "action": "up"},
                             {"frame": 3, "key": "b", "action": "down"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& s = r.dump["snapshots"].back();
    // The complete set of top-level keys: adding or dropping one in the dump means changing this
    // list too.
    EXPECT_EQ(keysOf(s),
              (std::set<std::string>{"frame", "time", "scene", "sceneIndex", "screen", "platform", "quit", "settings",
                                     "log", "gui", "overlays", "objects", "http", "audio", "camera"}));
    EXPECT_EQ(s["frame"], 5);
    // Five steps of 0.05 s have passed before frame 5 begins: 5 * 0.05 = 0.25.
    EXPECT_NEAR(s["time"].get<double>(), 0.25, 1e-9);  // game time at the start of that frame
    EXPECT_EQ(s["sceneIndex"], 13);                    // after the game's scenes, the runner adds its own
    EXPECT_EQ(s["screen"], json::array({1200, 1600}));

    const json button = control(s, "button", "Press");
    ASSERT_FALSE(button.is_null());
    EXPECT_EQ(keysOf(button), (std::set<std::string>{"kind", "text", "rect", "window", "style", "value"}));
    EXPECT_EQ(button["window"], 0);
    EXPECT_EQ(button["rect"].size(), 4u);
    EXPECT_EQ(keysOf(button["style"]), (std::set<std::string>{"fontSize", "fixedWidth", "fixedHeight", "padding",
                                                              "margin", "border", "alignment", "textColor"}));
    for (const char* edges : {"padding", "margin", "border"}) EXPECT_EQ(button["style"][edges].size(), 4u) << edges;
    EXPECT_EQ(button["style"]["textColor"].size(), 4u);
    // A button holds no value, but the key is still present and null.
    EXPECT_TRUE(button["value"].is_null());
    EXPECT_EQ(s["gui"][0]["kind"], "window");  // drawing order: the window, then what is inside

    // The size is asserted first because the next line takes element 0.
    ASSERT_EQ(s["overlays"].size(), 1u);
    const json& overlay = s["overlays"][0];
    EXPECT_EQ(keysOf(overlay), (std::set<std::string>{"object", "kind", "text", "fontSize", "color", "position",
                                                      "pixelInset", "active"}));
    EXPECT_EQ(overlay["object"], "ScoreText");
    EXPECT_EQ(overlay["text"], "7");
    EXPECT_EQ(overlay["fontSize"], 30);

    ASSERT_EQ(s["audio"].size(), 1u);
    EXPECT_EQ(keysOf(s["audio"][0]), (std::set<std::string>{"object", "plays", "playing", "muted"}));
    EXPECT_EQ(s["audio"][0]["object"], "Beeper");
    // Key b goes down in frames 1 and 3, with a release in between, which makes the two plays.
    EXPECT_EQ(s["audio"][0]["plays"], 2);  // started twice since the scene began

    EXPECT_EQ(keysOf(s["camera"]), (std::set<std::string>{"position", "euler", "fieldOfView"}));
    EXPECT_EQ(s["camera"]["position"], json::array({0.0, 0.0, -10.0}));
    EXPECT_EQ(s["camera"]["fieldOfView"], 50.0);

    // Objects: the kept ranking client too, children right after their parent, every field.
    std::vector<std::string> paths;
    for (const auto& o : s["objects"]) paths.push_back(o["path"]);
    EXPECT_NE(std::find(paths.begin(), paths.end(), "QuovaRankingConnector"), paths.end());
    const auto parent = std::find(paths.begin(), paths.end(), "Probe");
    ASSERT_NE(parent, paths.end());
    // Makes sure that there is an entry after the parent before it is read.
    ASSERT_NE(parent + 1, paths.end());
    EXPECT_EQ(*(parent + 1), "Probe/Child");
    const json& child = *findObject(s, "Probe/Child");
    for (const char* key : {"path", "name", "tag", "active", "position", "euler", "scale", "components"})
        EXPECT_TRUE(child.contains(key)) << key;
    EXPECT_EQ(child["name"], "Child");
    EXPECT_EQ(child["tag"], "Marker");
    EXPECT_EQ(child["position"], json::array({1.0, 1.0, 0.0}));
    for (const char* field : {"speed", "started", "frames", "pointer"}) EXPECT_TRUE(probe(s).contains(field)) << field;
}

TEST(RunnerOptions, DefaultsOfAPlainRun) {
    // No scene, frames, screen or platform given: the start menu, 600 frames of 1/60 s, 1080x1920,
    // the platform this build runs on.
    auto r = runHeadless({});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.dump["snapshots"].size(), 1u);
    const json& s = r.dump["snapshots"][0];
    // Frames count from 0, so the last of 600 is 599, and it starts at 599/60, about 9.98 s.
    EXPECT_EQ(s["frame"], 599);
    EXPECT_NEAR(s["time"].get<double>(), 599.0 / 60.0, 1e-9);
    EXPECT_EQ(s["scene"], "StartMenu");
    EXPECT_EQ(s["sceneIndex"], 0);
    EXPECT_EQ(s["screen"], json::array({1080, 1920}));
#if defined(__linux__)
    // Checked on Linux builds alone, as the default follows the system the program was built for.
    EXPECT_EQ(s["platform"], "linux");
#endif
}

TEST(RunnerOptions, EveryPlatformNameIsReportedBack) {
    // The name is an option and need not match the machine, so one build can report every entry of
    // this list.
    for (const char* name : {"android", "ios", "wp8", "winstore-arm", "winstore-x86", "winstore-x64", "bb10", "flash",
                             "linux", "webgl", "macos", "windows", "other"}) {
        auto r = runHeadless({"--scene", "RunnerTest", "--frames", "1", "--platform", name});
        ASSERT_EQ(r.status, 0) << name << ": " << r.stderrText;
        EXPECT_EQ(r.dump["snapshots"][0]["platform"], name);
    }
}

// ---- the device identifier and the ranking address ----

namespace {

// Reads the bytes unchanged in binary mode; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A run without --quiet, so its log reaches stderr.
struct LoudRun {
    // Stays -1 when the program did not exit normally, for instance when a signal ended it.
    int status = -1;
    std::string stderrText;
    // Remains null if the run wrote no dump, so callers check is_null() before they index it.
    json dump;
};

// Builds a shell command and collects its results before the temporary directory goes out of
// scope. Arguments are put between single quotes, which keeps spaces intact, so they must not
// contain a single quote themselves.
LoudRun runLoud(const std::vector<std::string>& args, const std::string& script) {
    TempDir work;
    // The unnamed stream closes at the end of this statement, so the script is fully written
    // before the program reads it.
    std::ofstream(work.path() / "script.json") << script;
    std::string cmd = "'" + gameBinary() + "' --headless --seed 1 --data-dir '" + (work.path() / "data").string() +
                      "' --script '" + (work.path() / "script.json").string() + "' --dump '" +
                      (work.path() / "dump.json").string() + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    // Standard input comes from /dev/null, so the run cannot wait for the terminal.
    cmd += " 2>'" + (work.path() / "err.txt").string() + "' </dev/null";
    const int raw = std::system(cmd.c_str());
    LoudRun r;
    // std::system returns a wait status, not the exit code; WEXITSTATUS has a meaning only after
    // WIFEXITED says the program exited by itself.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.stderrText = slurp(work.path() / "err.txt");
    // Parsing the empty text of a missing file would throw and hide the real error in stderr.
    if (fs::exists(work.path() / "dump.json")) r.dump = json::parse(slurp(work.path() / "dump.json"));
    return r;
}

}  // namespace

TEST(RunnerOptions, DeviceIdentifierAndRankingAddressReachTheRequestsMasked) {
    // Port 1 on the loopback address has no server: the requests fail at once, which is enough here.
    const std::string id = "secret-device-0001";
    // The option is passed with a slash at the end, while the expected addresses have a single
    // slash after the port, so the two must not add up.
    const std::string base = "http://127.0.0.1:1";
    const std::string script = R"([{"frame": 1, "key": "r", "action": "down"}, {"frame": 1, "dump": true}])";
    const std::vector<std::string> args{"--scene",     "RunnerTest", "--frames",      "300",
                                        "--device-id", id,           "--ranking-url", base + "/"};
    // The same run twice, once quiet and once with its log on stderr. The dumps must pass the same
    // checks; stderr is where the two differ.
    auto quiet = runHeadless(args, script);
    auto loud = runLoud(args, script);
    for (const auto* dump : {&quiet.dump, &loud.dump}) {
        ASSERT_FALSE(dump->is_null());
        const json& http = (*dump)["snapshots"][0]["http"];
        ASSERT_EQ(http.size(), 2u);
        // The mask keeps the first four characters and puts four stars for the rest:
        // "secret-device-0001" becomes "secr****".
        EXPECT_EQ(http[0]["url"], base + "/user/name/1/secr****?name=Wren");
        // rfind with position 0 can match only at the start, so this is a prefix test; what
        // follows points=3& is left open.
        EXPECT_EQ(http[1]["url"].get<std::string>().rfind(base + "/game/score/1?token=secr****&name=Wren&points=3&", 0),
                  0u)
            << http[1]["url"];
        for (const auto& s : (*dump)["snapshots"]) {
            // Searches the whole section as text, so the identifier would be found in any field of
            // it.
            EXPECT_EQ(s["http"].dump().find(id), std::string::npos);
            EXPECT_EQ(s["log"].dump().find(id), std::string::npos);
        }
        // The failures arrive as the log says, in a later frame.
        EXPECT_TRUE(dump->at("snapshots").back()["log"].dump().find("ERROR getting HTTP response: ") !=
                    std::string::npos);
    }
    EXPECT_EQ(quiet.status, 0);
    // The requests fail in this run as well, yet a quiet run writes nothing to stderr.
    EXPECT_EQ(quiet.stderrText, "");
    EXPECT_EQ(loud.status, 0);
    EXPECT_NE(loud.stderrText.find(base + "/user/name/1/secr****?name=Wren"), std::string::npos) << loud.stderrText;
    EXPECT_EQ(loud.stderrText.find(id), std::string::npos) << loud.stderrText;
}

TEST(RunnerOptions, LogMasksTheIdentifierRawAndPercentEncoded) {
    auto r = runHeadless({"--scene", "RunnerTest", "--frames", "3", "--device-id", "my device/42"},
                         R"([{"frame": 1, "key": "i", "action": "down"}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The first four characters stay in either form: "my device/42" gives "my d****", and its
    // encoded form, which begins "my%20", gives "my%2****".
    EXPECT_TRUE(hasLine(r.dump["snapshots"][0]["log"], "device my d**** in a path my%2****"))
        << r.dump["snapshots"][0]["log"];
}

// The directories no/such do not exist under the fresh temporary directory, so the dump file
// cannot be opened although the scene itself runs.
TEST(RunnerExit, InternalFailureIsOneWithAReason) {
    TempDir data;
    auto r = runHeadless(
        {"--scene", "RunnerTest", "--frames", "2", "--dump", (data.path() / "no" / "such" / "dump.json").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("cannot write the dump"), std::string::npos) << r.stderrText;
}
