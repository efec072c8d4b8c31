// The adventure mode through the whole game: from the start menu into a level, the autopilot
// winning it, "Next Level" back to the launcher; the last level's "Try again"; every level's scene.
#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/start_menu/start_menu_script.h"
#include "tests/support/headless_run.h"

namespace {
using namespace vollary::test;
using nlohmann::json;

const json* control(const json& snap, const std::string& text, const std::string& kind = "") {
    for (const auto& c : snap["gui"])
        if (c["text"] == text && (kind.empty() || c["kind"] == kind)) return &c;
    return nullptr;
}

const json& motion(const json& snap) {
    const json* h = findComponent(snap, "Bird", "F1PlayerHorizontalMovement");
    EXPECT_NE(h, nullptr);
    static const json none = json::object();
    return h ? *h : none;
}

TEST(AdventureEndToEnd, FromTheStartMenuTheAutopilotWinsTheFirstLevelAndNextLevelOpensTheSecond) {
    MenuScript s;
    s.click("Start Game").click("Play Adventure").click("1-1", "grid").click("Play 1-1").wait(4).dump();
    // The first level takes the pilot about half a minute; the menu waits for the click.
    s.wait(2700).dump().click("Next Level").wait(3).dump();
    auto r = runMenu(s, {"--autopilot"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    ASSERT_EQ(snaps.size(), 4u);
    EXPECT_EQ(snaps[0]["scene"], "1-1");
    EXPECT_EQ(snaps[0]["sceneIndex"], 3);
    EXPECT_EQ(findObject(snaps[0], "Bird/BirdLook") != nullptr || findObject(snaps[0], "Bird") != nullptr, true);

    const json& won = snaps[1];
    EXPECT_EQ(won["scene"], "1-1");
    EXPECT_EQ(motion(won)["victory"], true) << motion(won).dump();
    EXPECT_NE(control(won, "\nLevel completed\n"), nullptr);
    EXPECT_NE(control(won, "Next Level", "button"), nullptr);
    EXPECT_EQ(won["settings"]["Level 1-1 unloked"], 1);
    // The bird sits in the nest: 3.6 beyond the house, 5.35 above it.
    const json* bird = findObject(won, "Bird");
    ASSERT_NE(bird, nullptr);
    const json& nest = motion(won)["nestPoint"];
    EXPECT_NEAR((*bird)["position"][0].get<double>(), nest[0].get<double>(), 0.01);
    EXPECT_NEAR((*bird)["position"][1].get<double>(), nest[1].get<double>(), 0.01);

    const json& launcher = snaps[3];
    EXPECT_EQ(launcher["scene"], "StartMenu");
    EXPECT_NE(control(launcher, "Play 1-2", "button"), nullptr) << launcher["gui"].dump();
    // The adventure result went to the ranking client: a loss-free "Adventure" run of stage 1-1.
    bool sent = false;
    for (const auto& snap : snaps)
        for (const auto& h : snap["http"]) {
            const std::string url = h["url"];
            sent |= url.find("mode=Adventure") != std::string::npos && url.find("stage=1-1") != std::string::npos &&
                    url.find("points=0") != std::string::npos;
        }
    EXPECT_TRUE(sent);
}

TEST(AdventureEndToEnd, WinningTheLastLevelOffersTryAgain) {
    auto r = runHeadless({"--scene", "1-9", "--frames", "3400", "--autopilot", "--ranking-url", kClosedRankingUrl});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& end = r.dump["snapshots"].back();
    EXPECT_EQ(end["sceneIndex"], 11);
    EXPECT_EQ(motion(end)["victory"], true);
    EXPECT_NE(control(end, "\nLevel completed\n"), nullptr);
    EXPECT_NE(control(end, "Try again", "button"), nullptr);
    EXPECT_EQ(control(end, "Next Level"), nullptr);
    EXPECT_EQ(end["settings"]["Level 1-9 unloked"], 1);
    // Every special obstacle stood in the level, and the world was upside down on the way.
    int placed = 0;
    for (const auto& o : end["objects"]) placed += o["name"] == "flip-gate(Clone)";
    EXPECT_GE(placed, 6);
}

TEST(AdventureEndToEnd, EveryAdventureSceneBuildsAndFlies) {
    for (const char* scene : {"Aventura", "1-1", "1-2", "1-3", "1-4", "1-5", "1-6", "1-7", "1-8", "1-9"}) {
        SCOPED_TRACE(scene);
        auto r = runHeadless({"--scene", scene, "--frames", "30", "--ranking-url", kClosedRankingUrl});
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const json& snap = r.dump["snapshots"].back();
        EXPECT_EQ(snap["scene"], scene);
        ASSERT_NE(findObject(snap, "InGameStatus"), nullptr);
        const json& h = motion(snap);
        EXPECT_GT(h["velocity"].get<double>(), 0.0);
        EXPECT_EQ(h["levelBuild"], std::string(scene) == "Aventura");
        const json* text = nullptr;
        for (const auto& o : snap["overlays"])
            if (o["object"] == "DistanceText") text = &o;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ((*text)["text"], "0");
    }
}

TEST(AdventureEndToEnd, TheHandBuiltCourseHasNoHouseAndIsNeverWon) {
    auto r =
        runHeadless({"--scene", "Aventura", "--frames", "2400", "--autopilot", "--ranking-url", kClosedRankingUrl});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& end = r.dump["snapshots"].back();
    EXPECT_EQ(motion(end)["victory"], false);
    EXPECT_TRUE(motion(end)["activeLevels"].empty());
    for (const auto& o : end["objects"]) EXPECT_NE(o["name"], "BirdHouse(Clone)");
}

}  // namespace
