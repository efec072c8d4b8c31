// The arcade run end to end through the headless runner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"

using namespace vollary::test;
using nlohmann::json;

namespace {

// The start segment ends at x 12; the bird starts at (0, 3, 0).
constexpr double kStartEnd = 12.0;

// Runs the scene for the given number of frames and hands back the exit status, the error output
// and the parsed dump. The ranking address points at the local machine, so no test reports a score
// to a real ranking. Options in extra are appended after the fixed ones.
HeadlessResult zintaro(int frames, const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--scene",       "Zintaro",           "--frames", std::to_string(frames),
                                  "--ranking-url", "http://127.0.0.1:1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runHeadless(args, script);
}

// These three dereference what the search returns, so the object or component must be in the
// snapshot. Where absence is a valid outcome, check the pointer itself instead.
const json& bird(const json& snap) { return *findObject(snap, "Bird"); }
const json& mover(const json& snap) { return *findComponent(snap, "Bird", "FPlayerHorizontalMovement"); }
const json& body(const json& snap) { return *findComponent(snap, "Bird", "RigidBody"); }
std::string overlayText(const json& snap, const std::string& object) {
    for (auto& o : snap["overlays"])
        if (o["object"] == object) return o["text"];
    // A text instead of an error for a missing overlay: a comparison then fails with a readable
    // value.
    return "<none>";
}
double x(const json& snap) { return bird(snap)["position"][0]; }
double y(const json& snap) { return bird(snap)["position"][1]; }

// A bird that flies level and in front of the tubes' depth: it never touches anything.
std::string hover(int frame = 0) {
    const std::string f = std::to_string(frame);
    // The two entries come without enclosing brackets, so a caller can set them in an array and
    // add its own after a comma. Gravity has to go as well as the depth change, otherwise the bird
    // would fall out of its level flight.
    return R"({"frame": )" + f +
           R"(, "set": {"object": "Bird", "component": "RigidBody", "field": "useGravity", "value": false}},
      {"frame": )" +
           f + R"(, "set": {"object": "Bird", "position": [0, 3, 20]}})";
}

}  // namespace

// Each case puts the bird one forward step short of the wanted x and dumps that same frame, so the
// snapshot shows it exactly there. For 6.6 it is set to 12 + 6.6 - 0.0625 = 18.5375 and the step
// takes it to 18.6.
TEST(Zintaro, TubeCountTable) {
    // Frame time 1/64 and a fixed speed of 4 make the forward step exactly 0.0625.
    std::string script = "[" + hover() + R"(,
      {"frame": 0, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "acceleration", "value": 0}},
      {"frame": 0, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "velocity", "value": 4}})";
    // Distances past the end of the start segment, on both sides of the first threshold: 6.59
    // still counts no tube, 6.6 counts one, and ten units later, at 16.6, the second is counted.
    const double beyond[] = {0.0, 6.59, 6.6, 16.6};
    for (int i = 0; i < 4; ++i) {
        const int f = 10 + i;
        script += R"(, {"frame": )" + std::to_string(f) + R"(, "set": {"object": "Bird", "position": [)" +
                  std::to_string(kStartEnd + beyond[i] - 0.0625) + R"(, 3, 20]}}, {"frame": )" + std::to_string(f) +
                  R"(, "dump": true})";
    }
    script += "]";
    // 0.015625 is 1/64, which binary floating point holds exactly; with a rounded frame time the
    // 6.6 case could land just short of its threshold. Frames 10 to 13 give snapshots 0 to 3.
    auto r = zintaro(15, script, {"--dt", "0.015625"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const char* expected[] = {"0", "0", "1", "2"};
    for (int i = 0; i < 4; ++i) {
        const json& s = r.dump["snapshots"][i];
        EXPECT_EQ(overlayText(s, "DistanceText"), expected[i]) << "beyond " << beyond[i];
        // The count is held in three places, the text on screen, the movement component and the
        // achievements, and they must agree in the same frame.
        EXPECT_EQ(mover(s)["tubesInRun"], std::stoi(expected[i]));
        EXPECT_EQ((*findComponent(s, "Bird", "AchievementManager"))["tubes"], std::stoi(expected[i]));
    }
}

TEST(Zintaro, SegmentsStreamFlushAndHandOverAtOnce) {
    auto r = zintaro(600, "[" + hover() + R"(, {"frame": 300, "dump": true}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Two snapshots are checked: the one asked for at frame 300 and the one the run adds by itself
    // at its end. The rules below must hold at both moments.
    for (const json& s : r.dump["snapshots"]) {
        const json& m = mover(s);
        const json& levels = m["activeLevels"];
        ASSERT_GE(levels.size(), 3u);
        EXPECT_EQ(levels[0], "StartLevel(Clone)");
        // No segment waits to be taken over: the newest one in the list is already the current
        // one.
        EXPECT_TRUE(m["nextLevel"].is_null());
        EXPECT_EQ(m["currentLevel"], levels.back());
        EXPECT_EQ(m["levelSize"], 10.0);
        EXPECT_GT(m["velocity"].get<double>(), 5.0);
        // Every segment sits flush after the previous one; the newest is within the look-ahead.
        std::vector<double> roots;
        // Only the segments' root objects count. A path with a slash belongs to a child, whose
        // position says nothing about where its segment starts.
        for (auto& o : s["objects"])
            if (o["path"].get<std::string>().find("Segment") == 0 &&
                o["path"].get<std::string>().find('/') == std::string::npos)
                roots.push_back(o["position"][0]);
        // The start level is in the list of active levels but its name does not begin with
        // Segment, hence the one extra.
        ASSERT_EQ(roots.size() + 1, levels.size());
        for (size_t i = 0; i < roots.size(); ++i) EXPECT_NEAR(roots[i], kStartEnd + 10.0 * i, 1e-3);
        // Together these bound the newest root to more than 5 and at most 25 ahead of the bird.
        // With the bird at x 100 it must lie above 105 and no further than 125, so a root at 112
        // or 122 passes.
        EXPECT_GT(roots.back() + 10.0, x(s) + 25.0 - 10.0);
        EXPECT_LE(roots.back(), x(s) + 25.0);
    }
}

TEST(Zintaro, CrashOnTheGroundNudgesFreezesAndRaisesTheMenu) {
    std::string script = "[";
    // Every frame from 40 to 99 is dumped, because the test needs the very frame of the crash and
    // the one before it, and the frame of impact is not fixed here.
    for (int f = 40; f < 100; ++f)
        script += std::string(f > 40 ? "," : "") + R"({"frame": )" + std::to_string(f) + R"(, "dump": true})";
    script += "]";
    auto r = zintaro(140, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    // Zero means not found. The search starts at 1, so a crash that is found has a snapshot before
    // it to compare with.
    size_t crash = 0;
    for (size_t i = 1; i < snaps.size(); ++i)
        if (mover(snaps[i])["velocity"] == 0.0) {
            crash = i;
            break;
        }
    ASSERT_GT(crash, 0u) << "the bird should have hit the ground";
    const json& before = snaps[crash - 1];
    const json& at = snaps[crash];
    // The frame of the crash makes no forward step that lasts: the bird ends 0.25 behind where it
    // was one frame earlier.
    EXPECT_NEAR(x(at), x(before) - 0.25, 1e-4);
    // Falling: after the step that touched, nudged 0.4 up (the frame had one physics step or none).
    const double vy = body(before)["velocity"][1].get<double>();
    // A physics step lasts 0.02 s, longer than a frame of 1/60 s, so a frame holds one step or
    // none. Falling at 10, a step first adds gravity, giving -10.196, and moves the bird by
    // -0.204; with the nudge it ends 0.196 higher. Without a step it ends 0.4 higher.
    const double oneStep = y(before) + (vy - 9.8 * 0.02) * 0.02 + 0.4, noStep = y(before) + 0.4;
    EXPECT_LT(std::min(std::abs(y(at) - oneStep), std::abs(y(at) - noStep)), 1e-3) << y(at);
    EXPECT_EQ(body(at)["useGravity"], false);
    EXPECT_EQ(body(at)["velocity"], json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ((*findObject(at, "Bird/Blood"))["active"], true);
    EXPECT_EQ((*findComponent(at, "Bird", "InGameGUIManager"))["showMenu"], true);
    EXPECT_EQ((*findComponent(at, "Bird", "AchievementManager"))["isPlaying"], false);
    // The last snapshot is taken at the end of the run, dozens of frames after the crash. Exact
    // equality shows that nothing moves the bird any more.
    const json& last = snaps.back();
    EXPECT_EQ(bird(last)["position"], bird(at)["position"]);
    // Stays false when the sound source is missing from the snapshot, so that fails too. Exactly
    // one play also rules out a crash handled twice.
    bool crashSound = false;
    for (auto& a : last["audio"])
        if (a["object"] == "Sounds") crashSound = a["plays"] == 1;
    EXPECT_TRUE(crashSound);
}

// At 39.42 the top of the bird is at 39.87, under the ceiling; at 41.61 its underside is at 41.16,
// above it. A test for overlap at the step ends alone would let it through.
TEST(Zintaro, AFastClimbEndsAtTheCeiling) {
    // The climb of the seed-1 autopilot run: 109.66 units per second, 2.19 units a physics step.
    // The step ends fall at y 39.42 and 41.61, both clear of the ceiling (y 40 to 41, the bird's
    // radius 0.45), so only the way between them touches it.
    auto r = zintaro(30, R"([
      {"frame": 0, "set": {"object": "Bird", "component": "RigidBody", "field": "useGravity", "value": false}},
      {"frame": 0, "set": {"object": "Bird", "position": [0.5, 35.0336, 0]}},
      {"frame": 0, "set": {"object": "Bird", "component": "FPlayerVerticalMovement", "field": "jumpVelocity", "value": 109.66}},
      {"frame": 0, "key": "space", "action": "down"}, {"frame": 1, "key": "space", "action": "up"},
      {"frame": 2, "dump": true}])");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& before = r.dump["snapshots"][0];
    // Two physics steps above the start: 35.0336 + 2 * 2.1932 = 39.42. The next step is the one
    // that crosses the ceiling.
    EXPECT_NEAR(y(before), 39.42, 0.01);
    // Still flying forward, so the crash found at the end comes from the step across the ceiling
    // and from nothing earlier.
    EXPECT_GT(mover(before)["velocity"].get<double>(), 0.0);
    const json& end = r.dump["snapshots"].back();
    EXPECT_EQ(mover(end)["velocity"], 0.0);
    // With gravity off a bird that slipped through would keep climbing, to 43.81 after one more
    // step, and never come back under 42.
    EXPECT_LT(y(end), 42.0);
    EXPECT_EQ(body(end)["useGravity"], false);
}

TEST(Zintaro, PauseAndResumeInFlightAndAfterACrash) {
    // The tenth run's achievement pop-up holds the game-over window back, so Escape after the crash
    // toggles the broadcaster instead of leaving for the start menu.
    const std::string script = R"([
      {"frame": 0, "settings": {"Overall runs": 9}},
      {"frame": 20, "key": "escape", "action": "down"}, {"frame": 21, "key": "escape", "action": "up"},
      {"frame": 25, "dump": true}, {"frame": 45, "dump": true},
      {"frame": 50, "key": "escape", "action": "down"}, {"frame": 51, "key": "escape", "action": "up"},
      {"frame": 52, "dump": true},
      {"frame": 120, "key": "escape", "action": "down"}, {"frame": 121, "key": "escape", "action": "up"},
      {"frame": 122, "dump": true},
      {"frame": 130, "key": "escape", "action": "down"}, {"frame": 131, "key": "escape", "action": "up"},
      {"frame": 130, "dump": true}
    ])";
    auto r = zintaro(161, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Snapshots 0 to 4 are frames 25, 45, 52, 122 and 130; number 5 is the one the run adds at its
    // end.
    const auto& s = r.dump["snapshots"];
    // Paused in flight: nothing moves, the body is frozen with its speed kept.
    EXPECT_EQ(mover(s[0])["pauseFlag"], true);
    // Twenty frames lie between the two snapshots, so equal positions mean that the pause holds,
    // not just that it began.
    EXPECT_EQ(bird(s[0])["position"], bird(s[1])["position"]);
    EXPECT_EQ(body(s[1])["useGravity"], false);
    // The bird was falling when Escape came. The speed is put aside here because the frozen body
    // cannot keep it, and the resume needs it.
    EXPECT_LT(mover(s[0])["velocityOnPause"][1].get<double>(), 0.0);
    EXPECT_EQ((*findComponent(s[0], "Bird", "FPlayerVerticalMovement"))["pauseFlag"], true);
    EXPECT_EQ((*findComponent(s[0], "Bird", "FLightChanger"))["pauseFlag"], true);
    // Resumed: flying again with the vertical speed it had.
    EXPECT_EQ(mover(s[2])["pauseFlag"], false);
    EXPECT_GT(x(s[2]), x(s[1]));
    EXPECT_EQ(body(s[2])["useGravity"], true);
    // After the crash a pause is no pause; the resume lets the stopped bird fall.
    EXPECT_EQ(mover(s[3])["velocity"], 0.0);
    EXPECT_EQ(mover(s[3])["pauseFlag"], false);
    EXPECT_EQ((*findComponent(s[3], "Bird", "InGameGUIManager"))["showMenu"], true);
    EXPECT_EQ((*findComponent(s[3], "Bird", "InGameGUIManager"))["showPause"], false);
    // Had Escape been taken as leaving, this snapshot would show the start menu's scene.
    EXPECT_EQ(s[4]["scene"], "Zintaro");
    EXPECT_EQ(body(s[4])["useGravity"], true);
    // It falls back onto the ground, which crashes it once more.
    EXPECT_NE(y(s[5]), y(s[3]));
    // Two plays: the first crash and the one after the second fall.
    for (auto& a : s[5]["audio"]) {
        if (a["object"] == "Sounds") {
            EXPECT_EQ(a["plays"], 2);
        }
    }
}

// The bird is left to crash without a flap, then the button is clicked at frame 151. Three frames
// later the run must look new, with nothing left over from the crash.
TEST(Zintaro, TryAgainRestartsInPlace) {
    const std::string script = R"([
      {"frame": 150, "dump": true},
      {"frame": 151, "click": "Try again"},
      {"frame": 154, "dump": true}
    ])";
    auto r = zintaro(155, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& s = r.dump["snapshots"];
    ASSERT_EQ(mover(s[0])["velocity"], 0.0);
    const json& m = mover(s[1]);
    EXPECT_GT(m["velocity"].get<double>(), 4.9);
    EXPECT_EQ(m["tubesInRun"], 0);
    EXPECT_EQ(m["activeLevels"][0], "StartLevel(Clone)");
    // At about 5 units a second three frames move the bird some 0.25, so it must still be close to
    // x 0.
    EXPECT_NEAR(x(s[1]), 0.0, 0.5);
    // High in the air again, not left lying where it crashed.
    EXPECT_GT(y(s[1]), 9.0);
    EXPECT_EQ((*findObject(s[1], "Bird/Blood"))["active"], false);
    EXPECT_EQ((*findComponent(s[1], "Bird", "AchievementManager"))["isPlaying"], true);
    EXPECT_EQ((*findComponent(s[1], "Bird", "InGameGUIManager"))["showMenu"], false);
}

TEST(Zintaro, FlapAddsTheKickAndThePitchFollowsTheRule) {
    // Pitch with t = 1 per frame shows the rule's target at once; five quick flaps climb past 90 / 5.
    std::string script = R"([
      {"frame": 0, "set": {"object": "Bird", "component": "FPlayerVerticalMovement", "field": "jumpVelocity", "value": 6}},
      {"frame": 0, "set": {"object": "Bird", "component": "FPlayerVerticalMovement", "field": "angleSmooth", "value": 60}},
      {"frame": 9, "dump": true}, {"frame": 10, "dump": true})";
    // Flaps at frames 10, 12, 14, 16 and 18. The key is released in the frame between, since a key
    // held down would not give a new press.
    for (int f = 10; f <= 18; f += 2)
        script += R"(, {"frame": )" + std::to_string(f) + R"(, "key": "space", "action": "down"}, {"frame": )" +
                  std::to_string(f + 1) + R"(, "key": "space", "action": "up"})";
    script += R"(, {"frame": 18, "dump": true}])";
    auto r = zintaro(19, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& s = r.dump["snapshots"];
    // Frame 9 is the last before the first flap and frame 10 holds it, so their difference is the
    // kick alone, less the 9.8 * 0.02 = 0.196 of a gravity step if one fell in that frame.
    const double vy9 = body(s[0])["velocity"][1], vy10 = body(s[1])["velocity"][1];
    // The kick adds to the falling speed (with or without a gravity step in that frame).
    const double kick = vy10 - vy9;
    EXPECT_TRUE(std::abs(kick - 6.0) < 1e-4 || std::abs(kick - (6.0 - 0.196)) < 1e-4) << kick;
    // Five degrees per unit of speed up to 18, then a curve that flattens towards 160. Both give
    // 90 at 18, as 18 * 160 / 32 = 90, so the pitch does not jump there; at 26 it is 104.
    auto target = [](double v) { return v <= 18.0 ? v * 5.0 : v * 160.0 / (v + 14.0); };
    // The dump gives angles from 0 to 360, so a falling bird's -7.5 degrees reads 352.5.
    auto wrap = [](double a) { return a < 0 ? a + 360.0 : a; };
    for (int i : {0, 1, 2}) {
        const double v = body(s[i])["velocity"][1];
        EXPECT_NEAR(bird(s[i])["euler"][2].get<double>(), wrap(target(v)), 1e-2) << "vy " << v;
    }
    // Makes sure that the last snapshot tested the flattened part of the rule and not the straight
    // one again.
    EXPECT_GT(body(s[2])["velocity"][1].get<double>(), 18.0);
}

TEST(Zintaro, LightDrainsWhileHeldAndTheBatteryShowsIt) {
    const std::string script = "[" + hover() + R"(,
      {"frame": 0, "set": {"object": "Bird", "component": "FLightChanger", "field": "lightEnergy", "value": 560}},
      {"frame": 5, "dump": true},
      {"frame": 10, "key": "space", "action": "down"}, {"frame": 70, "key": "space", "action": "up"},
      {"frame": 69, "dump": true}, {"frame": 80, "dump": true}
    ])";
    auto r = zintaro(81, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& s = r.dump["snapshots"];
    // A bar's state is read from its depth: 1 for a bar that counts, -1 for one that does not.
    auto barZ = [&](const json& snap, int k) {
        return (*findObject(snap, "Battery/BatteryBar" + std::to_string(k)))["position"][2].get<double>();
    };
    EXPECT_EQ(overlayText(s[0], "EnergyText"), "Light Energy: 560");
    // 560 shows three bars, and 500 further down shows only two, so the drain crosses a step of
    // the display.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(barZ(s[0], k), k <= 3 ? 1.0 : -1.0) << k;
    EXPECT_EQ((*findObject(s[0], "Bird/PlayerLights"))["active"], true);
    // Lit for frames 10 to 69: 60 frames of 1/60 s at 60 per second.
    EXPECT_EQ(overlayText(s[1], "EnergyText"), "Light Energy: 500");
    // The sense is reversed: PlayerLights is active while the scene is dark and goes off while the
    // light is held, when the background comes on.
    EXPECT_EQ((*findObject(s[1], "Bird/PlayerLights"))["active"], false);
    EXPECT_EQ((*findObject(s[1], "MainCamera/Background"))["active"], true);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(barZ(s[1], k), k <= 2 ? 1.0 : -1.0) << k;
    // e = 500: hue 132 degrees, green.
    json colour;
    for (auto& o : s[1]["overlays"])
        if (o["object"] == "Battery") colour = o["color"];
    // Without a Battery overlay the colour stays null, and the comparisons below would have no
    // numbers to read.
    ASSERT_FALSE(colour.is_null());
    EXPECT_GT(colour[1].get<double>(), colour[0].get<double>());
    EXPECT_GT(colour[1].get<double>(), colour[2].get<double>());
    EXPECT_EQ((*findObject(s[2], "Bird/PlayerLights"))["active"], true);
    // Ten frames after the release the energy is unchanged: it neither drains on nor fills up
    // again.
    EXPECT_EQ(overlayText(s[2], "EnergyText"), "Light Energy: 500");
}

TEST(Zintaro, CameraFollowsAheadAtAFixedHeightAndLightModesFallBack) {
    const std::string script = R"([
      {"frame": 30, "dump": true},
      {"frame": 31, "set": {"object": "MainCamera", "component": "FMainCameraFollower", "field": "zoomMode", "value": true}},
      {"frame": 40, "dump": true}
    ])";
    auto r = zintaro(41, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Covers frame 40, after zoomMode was switched on at 31, and the end of the run. The same
    // offsets must hold in both modes, and the height stays at 2.5 although the bird falls.
    for (const json& s : r.dump["snapshots"]) {
        const json& cam = (*findObject(s, "MainCamera"))["position"];
        EXPECT_NEAR(cam[0].get<double>(), x(s) + 3.0, 1e-4);
        EXPECT_EQ(cam[1], 2.5);
        EXPECT_EQ(cam[2], -15.0);
    }
}

// Nobody flaps, so the bird crashes early without a tube. The dump waits until frame 299, which
// leaves time for a game over handled repeatedly to show as more than ten runs or more than three
// calls.
TEST(Zintaro, GameOverIsProcessedOnceWithTheRecordsAndTheRankingCallsInOrder) {
    const std::string script = R"([
      {"frame": 0, "settings": {"Tubes": 4, "Overall runs": 9, "nick": "Wren"}},
      {"frame": 299, "dump": true}
    ])";
    auto r = zintaro(300, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& s = r.dump["snapshots"][0];
    // A run of 0 tubes must not overwrite the record of 4, while the run counter goes from 9 to 10
    // and earns the ten-times achievement.
    EXPECT_EQ(s["settings"]["Tubes"], 4);
    EXPECT_EQ(s["settings"]["Overall runs"], 10);
    EXPECT_EQ(s["settings"]["Overall tubes"], 0);
    EXPECT_EQ(s["settings"]["Achievement 10 Times"], 1);
    std::vector<std::string> urls;
    for (auto& h : s["http"]) urls.push_back(h["url"]);
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_NE(urls[0].find("/user/name/1/"), std::string::npos) << urls[0];
    // The second call carries the stored record and no mode; the third carries this run's 0 points
    // with its mode. The order of the list is the order of the calls.
    EXPECT_NE(urls[1].find("points=4&"), std::string::npos) << urls[1];
    EXPECT_EQ(urls[1].find("mode="), std::string::npos) << urls[1];
    EXPECT_NE(urls[2].find("name=Wren&points=0&"), std::string::npos) << urls[2];
    EXPECT_NE(urls[2].find("mode=Arcade&dead=True&stage="), std::string::npos) << urls[2];
    int loaded = 0;
    for (auto& l : s["log"]) loaded += l == "Achievements loaded in this scene: 5";
    EXPECT_EQ(loaded, 1);
}

TEST(Zintaro, FiftyTubesEarnTheirAchievementMidRun) {
    const std::string script = "[" + hover() + R"(,
      {"frame": 20, "set": {"object": "Bird", "position": [508.7, 3, 20]}},
      {"frame": 22, "dump": true}
    ])";
    auto r = zintaro(23, script);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& s = r.dump["snapshots"][0];
    // The first tube counts at x 18.6 and each further one 10 later, so the fiftieth counts at
    // 18.6 + 490 = 508.6. The bird set at 508.7 is just past it and far from the next at 518.6.
    EXPECT_EQ(overlayText(s, "DistanceText"), "50");
    EXPECT_EQ(s["settings"]["Achievement 50"], 1);
    // The run counter has not been written, so the run is not over: the achievement was stored in
    // flight.
    EXPECT_FALSE(s["settings"].contains("Overall runs"));
}

TEST(Zintaro, TheAutopilotFliesThroughTubes) {
    auto r = zintaro(2400, "[]", {"--autopilot", "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& s = r.dump["snapshots"].back();
    // 2400 frames are 40 seconds. The twentieth tube counts at x 208.6, so the bird has to average
    // more than 5 units a second to get there.
    EXPECT_GE(mover(s)["tubesInRun"].get<int>(), 20);
}

namespace {
// Gives the whole overlay where overlayText gives only its text, or null when there is none. The
// pointer leads into the snapshot and is valid only as long as that is.
const json* overlayOf(const json& snap, const std::string& object) {
    for (auto& o : snap["overlays"])
        if (o["object"] == object) return &o;
    return nullptr;
}
}  // namespace

TEST(Zintaro, TheFirstRunsShowAHintThatFadesAndLaterRunsDoNot) {
    struct Case {
        const char* platform;
        int runsBefore;
        const char* text;  // empty: never shown
    };
    // Two earlier runs still show the hint and three do not, so the cases stand on both sides of
    // the limit. The text depends on the platform's controls.
    for (const Case& c :
         {Case{"android", 0, "Tap to flap\nHold the left side to light up"},
          Case{"linux", 2, "Click or press Space to flap\nHold Shift, the right button\nor the left side to light up"},
          Case{"android", 3, ""}}) {
        SCOPED_TRACE(std::string(c.platform) + " after " + std::to_string(c.runsBefore) + " runs");
        const std::string script = R"([
          {"frame": 0, "settings": {"Overall runs": )" +
                                   std::to_string(c.runsBefore) + R"(}},
          {"frame": 0, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "godMode", "value": true}},
          {"frame": 60, "dump": true}, {"frame": 280, "dump": true}, {"frame": 330, "dump": true}])";
        // Autopilot and god mode keep the bird flying for all 331 frames, so a game over cannot be
        // what hides the hint.
        auto r = zintaro(331, script, {"--platform", c.platform, "--autopilot"});
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const auto& s = r.dump["snapshots"];
        const json* early = overlayOf(s[0], "HintText");
        ASSERT_NE(early, nullptr);
        // Even when the hint is not shown its overlay exists; it is just inactive.
        if (std::string(c.text).empty()) {
            EXPECT_EQ((*early)["active"], false);
            continue;
        }
        EXPECT_EQ((*early)["active"], true);
        EXPECT_EQ((*early)["text"], c.text);
        EXPECT_DOUBLE_EQ((*early)["color"][3].get<double>(), 1.0);
        // 4 s in view, then a second of fading: half way at 4.5 s, gone after 5 s.
        const double fading = (*overlayOf(s[1], "HintText"))["color"][3].get<double>();
        // Frame 280 is about 4.67 s into the run, inside the fading second. Frame 330, at 5.5 s,
        // is past it.
        EXPECT_GT(fading, 0.0);
        EXPECT_LT(fading, 1.0);
        EXPECT_EQ((*overlayOf(s[2], "HintText"))["active"], false);
    }
}

TEST(Zintaro, TheLeftMouseButtonHeldOnTheLeftHalfLightsTheScene) {
    // Screen 1080 wide: 539 is the left half, 540 already the right one.
    for (int x : {539, 540}) {
        // Here x is a screen column and hides the helper of that name.
        SCOPED_TRACE(x);
        const std::string script = R"([
          {"frame": 0, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "godMode", "value": true}},
          {"frame": 10, "mouse": "down", "at": [)" +
                                   std::to_string(x) + R"(, 900]},
          {"frame": 40, "dump": true}, {"frame": 41, "mouse": "up", "at": [)" +
                                   std::to_string(x) + R"(, 900]}])";
        auto r = zintaro(45, script);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const auto& held = r.dump["snapshots"][0];
        // The light is on exactly when PlayerLights is off. Each lit frame costs 60 / 60 = 1, so
        // 31 frames take 1000 down to 969, and a press on the right half costs nothing.
        EXPECT_EQ((*findObject(held, "Bird/PlayerLights"))["active"], x >= 540) << "lit while held on the left";
        // Lit from frame 10 to 40: 31 frames of the drain of 60 a second.
        EXPECT_EQ(overlayText(held, "EnergyText"), x < 540 ? "Light Energy: 969" : "Light Energy: 1000");
    }
}
