// The prototype scene end to end through the headless runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless_run.h"

using namespace vollary::test;
using nlohmann::json;

namespace {

// Drives the Prototype scene with short JSON event scripts and compares the dumped snapshots with
// the expected state. The script builders return bare event objects without the enclosing array
// brackets, so a test joins them with commas and adds the brackets itself. Snapshots come back in
// frame order: the dumps a script asks for, then one taken at the last frame, which the tests
// reach with back(). The lookup helpers pull one object, component or overlay text out of such a
// snapshot.
HeadlessResult prototype(int frames, const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--scene", "Prototype", "--frames", std::to_string(frames)};
    args.insert(args.end(), extra.begin(), extra.end());
    return runHeadless(args, script);
}

const json& obj(const json& snap, const std::string& path) {
    const json* o = findObject(snap, path);
    static const json none = json::object();
    return o ? *o : none;
}
// The snapshot must hold the bird with this component, because the pointer is dereferenced
// directly.
const json& mover(const json& snap) { return *findComponent(snap, "Bird", "PlayerHorizontalMovement"); }
std::string overlayText(const json& snap, const std::string& object) {
    for (auto& o : snap["overlays"])
        if (o["object"] == object) return o["text"];
    return "<none>";
}
// A one-frame tap: key(60, "space") presses in frame 60 and releases in frame 61. The name goes
// into the JSON text as it is.
std::string key(int frame, const char* k) {
    return R"({"frame": )" + std::to_string(frame) + R"(, "key": ")" + k + R"(", "action": "down"}, {"frame": )" +
           std::to_string(frame + 1) + R"(, "key": ")" + k + R"(", "action": "up"})";
}
std::string godMode(bool on) {
    return R"({"frame": 0, "set": {"object": "Bird", "component": "PlayerHorizontalMovement", "field": "godMode", "value": )" +
           std::string(on ? "true" : "false") + "}}";
}

}  // namespace

TEST(PrototypeScene, OpensOutsideTheGamesSceneListWithItsBirdLightsAndReadouts) {
    auto r = prototype(30, "[]", {"--screen", "1920x1080"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& s = r.dump["snapshots"].back();
    EXPECT_EQ(s["scene"], "Prototype");
    EXPECT_GT(s["sceneIndex"].get<int>(), 11) << "after the last entry of the game's list, \"1-9\"";
    for (const char* c : {"PlayerHorizontalMovement", "PlayerVerticalMovement", "LightChanger"})
        EXPECT_NE(findComponent(s, "Bird", c), nullptr) << c;
    // Lit at the start: the scenery and the background on, the bird's own light and particles off.
    EXPECT_TRUE(obj(s, "SceneryLights")["active"]);
    EXPECT_TRUE(obj(s, "Background")["active"]);
    EXPECT_FALSE(obj(s, "Bird/PlayerLights")["active"]);
    EXPECT_FALSE(obj(s, "Bird/Particles")["active"]);
    EXPECT_FALSE(obj(s, "LevelGuides")["active"]) << "switched off at start";
    EXPECT_EQ(overlayText(s, "FingersText"), "Fingers 0");
    EXPECT_EQ(overlayText(s, "AxesText"), "0  -  0");
    EXPECT_EQ(overlayText(s, "LoadedText"), "Loaded: False");
    // The empty script asks for no dump, so snapshot 0 is also the last one, and its first log
    // line must be the scene's own index.
    EXPECT_EQ(r.dump["snapshots"][0]["log"][0], std::to_string(s["sceneIndex"].get<int>()));
    EXPECT_NE(findComponent(s, "ControlAidManager", "ControlAidManager"), nullptr);
    // The title card keeps to the middle half of the landscape screen.
    for (auto& o : s["overlays"])
        if (o["object"] == "TitleCard") {
            // A quarter of the 1920 pixels is 480, the left offset; half of them is 960, the
            // amount taken off the width.
            EXPECT_EQ(o["pixelInset"], json::array({480, 0, -960, 0}));
        }
    EXPECT_EQ(s["camera"]["position"][2], -10.0);
}

TEST(PrototypeScene, SpaceDarkensTheSceneAndTheZoomCameraClosesInOnTheBird) {
    // Frame 59 is the last one before the key goes down, so its dump shows the lit scene. The run
    // ends at frame 199, which gives the camera well over a hundred frames to close in.
    auto r = prototype(200, "[" + godMode(true) + ", " + key(60, "space") + R"(, {"frame": 59, "dump": true}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& lit = r.dump["snapshots"][0];
    const json& dark = r.dump["snapshots"].back();
    EXPECT_NEAR(lit["camera"]["fieldOfView"].get<double>(), 60.0, 1e-3);
    EXPECT_EQ(lit["camera"]["position"][1], 2.5);
    EXPECT_FALSE(obj(dark, "SceneryLights")["active"]);
    EXPECT_FALSE(obj(dark, "Background")["active"]);
    EXPECT_TRUE(obj(dark, "Bird/PlayerLights")["active"]);
    EXPECT_TRUE(obj(dark, "Bird/Particles")["active"]);
    EXPECT_FALSE(obj(dark, "LevelMarkers/TopSphere")["active"]);
    EXPECT_LT(dark["camera"]["fieldOfView"].get<double>(), 45.0);
    // The camera began at height 2.5 and must now sit at exactly the bird's height.
    EXPECT_DOUBLE_EQ(dark["camera"]["position"][1].get<double>(), obj(dark, "Bird")["position"][1].get<double>());
    for (auto& a : dark["audio"])
        if (a["object"] == "SwitchSound") {
            // One tap means one play, although the run goes on long after it.
            EXPECT_EQ(a["plays"], 1);
        }
}

TEST(PrototypeScene, TheBackgroundGrowsWhileLitAndTheRestartTakesTheGrowthOff) {
    // Fast and in god mode the bird flies far; then a crash, "Try again." and one frame on.
    const std::string script = "[" + godMode(true) + R"(,
        {"frame": 0, "set": {"object": "Bird", "component": "PlayerHorizontalMovement", "field": "velocity", "value": 10}},
        {"frame": 0, "dump": true},
        {"frame": 500, "dump": true},
        {"frame": 501, "set": {"object": "Bird", "component": "PlayerHorizontalMovement", "field": "velocity", "value": 0}},
        {"frame": 503, "dump": true},
        {"frame": 504, "click": "Try again."},
        {"frame": 506, "dump": true}])";
    auto r = prototype(510, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The first frame already finds the right end within reach and adds a tile.
    const json& start = r.dump["snapshots"][0];
    // The later comparisons count from this value, so the test stops here if it differs.
    ASSERT_EQ(mover(start)["bgScalations"], 1);
    const json& far = r.dump["snapshots"][1];
    const int growths = mover(far)["bgScalations"];
    EXPECT_GE(growths, 3);
    // The width is 2 for the first tile and 2 more for each growth: 3 growths give 2 * (1 + 3) =
    // 8.
    EXPECT_FLOAT_EQ(obj(far, "Background")["scale"][0].get<float>(), 2.f * static_cast<float>(1 + growths));
    const json& over = r.dump["snapshots"][2];
    // Stops the test before the buttons are looked up by index, which needs the game-over controls
    // to be there.
    ASSERT_EQ(controlsWithText(over, "Game Over").size(), 1u);
    EXPECT_EQ(controlsWithText(over, "Try again.")[0]["rect"], json::array({40, 60, 80, 20}));
    EXPECT_EQ(controlsWithText(over, "Start Menu")[0]["rect"], json::array({40, 90, 80, 20}));
    // Back to the start: one tile again after the first frame, at the speed of the start.
    const json& again = r.dump["snapshots"][3];
    // The click in frame 504 restarts the scene, and the dump in frame 506 is compared with the
    // one from frame 0 rather than with fixed numbers.
    EXPECT_EQ(mover(again)["bgScalations"], mover(start)["bgScalations"]);
    EXPECT_EQ(obj(again, "Background")["scale"], obj(start, "Background")["scale"]);
    // The script wrote 0 in frame 501 to cause the crash, so a 10 here shows that the restart put
    // the speed back.
    EXPECT_DOUBLE_EQ(mover(again)["velocity"].get<double>(), 10.0);
    EXPECT_LT(obj(again, "Bird")["position"][0].get<double>(), 1.0);
    EXPECT_TRUE(controlsWithText(again, "Game Over").empty());
}

TEST(PrototypeScene, TheArrowKeysStepTheLevelAndTheStartMenuButtonLeaves) {
    // The dump in frame 40 leaves the bird 30 frames to reach its new level. The crash comes after
    // it, in frame 41, and the button is clicked two frames later, once the game-over controls are
    // up.
    const std::string script = "[" + godMode(true) + ", " + key(10, "up") + R"(,
        {"frame": 40, "dump": true},
        {"frame": 41, "set": {"object": "Bird", "component": "PlayerHorizontalMovement", "field": "velocity", "value": 0}},
        {"frame": 43, "click": "Start Menu"}])";
    // The random jumps are off for the check: no draw reaches either limit.
    const std::string noJumps =
        R"({"frame": 0, "set": {"object": "Bird", "component": "PlayerVerticalMovement", "field": "randomHighLimit", "value": 2}},
        {"frame": 0, "set": {"object": "Bird", "component": "PlayerVerticalMovement", "field": "randomLowLimit", "value": -1}}, )";
    // The substr(1) drops the script's own opening bracket, because the limits have to go in front
    // as the first events of the same array.
    auto r = prototype(50, "[" + noJumps + script.substr(1));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& s = r.dump["snapshots"][0];
    EXPECT_EQ((*findComponent(s, "Bird", "PlayerVerticalMovement"))["energy"], 3);
    EXPECT_NEAR(obj(s, "Bird")["position"][1].get<double>(), 3.0, 0.1);
    EXPECT_EQ(r.dump["snapshots"].back()["scene"], "StartMenu");
}
