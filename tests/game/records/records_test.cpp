// The record keepers: game-over processing, lifetime records, ranking calls and achievements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/http_client.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/ingame_gui/in_game_gui_manager.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/records/achievement_manager.h"
#include "game/shell/game_config.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/test_bird.h"

using namespace vollary;

namespace {

// A bird with only the record keeper under test and the arcade menus.
template <class Keeper>
struct KeeperBird : test::ArcadeBird {
    using Records = Keeper;
};

// Runs one record keeper on a test bird in a named scene, with chosen stored settings. The keeper
// type is a parameter, so the arcade and adventure keepers share the same steps. After
// construction the scene has run one frame and the list of requests is empty. The keeper and menu
// pointers are borrowed from the scene.
template <class Keeper>
struct RecordWorld {
    std::unique_ptr<Engine> engine;
    Keeper* am = nullptr;
    InGameGUIManager* menu = nullptr;

    explicit RecordWorld(const std::string& scene = "Zintaro", std::vector<std::pair<std::string, int>> stored = {}) {
        // Tests look only at the addresses of the requests that were started, so no server has to
        // answer.
        GameConfig::setBaseURLOverride("http://127.0.0.1:1");
        Engine::Options o = test::quietOptions();
        o.deviceId = "device-1234";
        engine = std::make_unique<Engine>(std::move(o));
        // Written before the scene opens, so whatever reads settings while starting finds them.
        for (auto& [k, v] : stored) engine->settings().setInt(k, v);
        // The builder keeps this pointer. The declared destructor and the unique_ptr member leave
        // the struct neither copyable nor movable, so the pointer stays good.
        engine->addScene({scene, [this](Engine& e) {
                              ensureRankingConnector(e);
                              const auto b = test::buildTestBird<KeeperBird<Keeper>>(
                                  e.world(), {.horizontal = false, .vertical = false});
                              am = b.records;
                              menu = b.menus;
                          }});
        engine->openScene(scene);
        frame();
        // Drops requests made during start-up, so the first requests() call reports the run alone.
        engine->http().takeDump("");
    }
    ~RecordWorld() { GameConfig::clearBaseURLOverride(); }

    void frame() { engine->frame(1.f / 60.f); }
    int stored(const char* key) const { return engine->settings().getInt(key, 0); }
    // The requests started since the last call, as address paths with their queries.
    std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (auto& r : engine->http().takeDump("")) {
            std::string url = r["url"];
            out.push_back(url.substr(url.find('/', std::string("http://").size())));
        }
        return out;
    }
    // Plays a run as two reports, one in progress and one ended, with a frame after each so that
    // the keeper sees both states. Power-ups are added while the run is still in progress. Call
    // restart() before ending another run on the same keeper.
    void endRun(int tubes, float x = 0.f, int powerUps = 0) {
        am->updateHorizontalMovement(true, x, 5.f, tubes, false);
        for (int i = 0; i < powerUps; ++i) am->updateEnergyPowerUpPicked();
        frame();
        am->updateHorizontalMovement(false, x, 0.f, tubes, false);
        frame();
    }
};

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Pop-ups handed to the in-game menu: the one showing, then the queued ones.
std::vector<std::string> popUps(InGameGUIManager& menu) {
    const Json f = menu.fieldsToJson();
    std::vector<std::string> out;
    // The field is a string only while a pop-up is on show, so other values are passed over.
    if (f.contains("achievementShowing") && f["achievementShowing"].is_string()) out.push_back(f["achievementShowing"]);
    for (auto& t : f["achievementsToShow"]) out.push_back(t);
    return out;
}

}  // namespace

TEST(Records, StartLoadsTheFiveListedAchievementsAndFindsTheClient) {
    RecordWorld<AchievementManager> w;
    ASSERT_EQ(w.am->achievements().size(), 5u);
    const char* titles[] = {"Out of the nest", "Flying solo", "Flyway", "One Flew Over the Mushroom Kingdom",
                            "Looking for Mario"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(w.am->achievements()[i]->title, titles[i]);
    EXPECT_FALSE(w.am->fieldsToJson()["RanConnector"].is_null());
}

// A missing best reads as 0, and a score must be greater than the best to be a record. The first
// run with 0 tubes therefore counts as a run but not as a record; the second, with 1, counts as
// both.
TEST(Records, FirstRunsOnAFreshInstall) {
    RecordWorld<AchievementManager> w;
    w.endRun(0);
    EXPECT_EQ(w.stored("Tubes"), 0);
    EXPECT_EQ(w.stored("Overall records"), 0);
    EXPECT_EQ(w.stored("Overall runs"), 1);
    w.am->restart();
    w.endRun(1);
    EXPECT_EQ(w.stored("Tubes"), 1);
    EXPECT_EQ(w.stored("Overall records"), 1);
    EXPECT_EQ(w.stored("Overall runs"), 2);
    EXPECT_EQ(w.stored("Overall tubes"), 1);
}

TEST(Records, AnEqualScoreIsNoRecordButIsSentAndCounted) {
    // With both synchronized flags set, nothing older is sent first, so the run's own score is the
    // single request.
    RecordWorld<AchievementManager> w(
        "Zintaro", {{"Tubes", 7}, {"Overall records", 3}, {"nickSynchronized", 1}, {"scoreSynchronized", 1}});
    w.endRun(7, 70.f);
    EXPECT_EQ(w.stored("Tubes"), 7);
    EXPECT_EQ(w.stored("Overall records"), 3);
    EXPECT_EQ(w.stored("Overall runs"), 1);
    EXPECT_EQ(w.stored("Overall tubes"), 7);
    const auto r = w.requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(contains(r[0], "/game/score/1?")) << r[0];
    EXPECT_TRUE(contains(r[0], "&points=7&")) << r[0];
    EXPECT_TRUE(contains(r[0], "&mode=Arcade&dead=True&stage=")) << r[0];
}

TEST(Records, ALowerScoreLeavesTheBestAndTheDistanceIsTruncatedTowardZero) {
    RecordWorld<AchievementManager> w("Zintaro", {{"Tubes", 9},
                                                  {"Overall records", 2},
                                                  {"Overall distance", 100},
                                                  {"nickSynchronized", 1},
                                                  {"scoreSynchronized", 1}});
    // The distance -3.7 becomes -3, and 100 - 3 = 97; rounding down would have given 96.
    w.endRun(4, -3.7f);
    EXPECT_EQ(w.stored("Tubes"), 9);
    EXPECT_EQ(w.stored("Overall records"), 2);
    EXPECT_EQ(w.stored("Overall distance"), 97);
    EXPECT_EQ(w.stored("Overall tubes"), 4);
    const auto r = w.requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(contains(r[0], "&points=4&")) << r[0];
}

// Totals must stop at the largest 32-bit int instead of wrapping round. Tubes start 2 below it and
// gain 5; runs and records start at it and gain 1.
TEST(Records, LifetimeTotalsStopAtTheLargestStoredValue) {
    constexpr int kMax = 2147483647;
    RecordWorld<AchievementManager> w("Zintaro", {{"Overall runs", kMax},
                                                  {"Overall tubes", kMax - 2},
                                                  {"Overall distance", kMax - 10},
                                                  {"Overall energy powerup picked", kMax},
                                                  {"Overall records", kMax},
                                                  {"nickSynchronized", 1},
                                                  {"scoreSynchronized", 1}});
    // A distance of 1e12 doesn't fit an int at all, so it has to be limited before the conversion,
    // not only after the sum.
    w.endRun(5, 1e12f, 3);
    EXPECT_EQ(w.stored("Overall runs"), kMax);
    EXPECT_EQ(w.stored("Overall tubes"), kMax);
    EXPECT_EQ(w.stored("Overall distance"), kMax);
    EXPECT_EQ(w.stored("Overall energy powerup picked"), kMax);
    EXPECT_EQ(w.stored("Overall records"), kMax);
    EXPECT_EQ(w.stored("Tubes"), 5);
}

TEST(Records, GameOverIsProcessedOncePerRunAndAgainAfterRestart) {
    RecordWorld<AchievementManager> w("Zintaro", {{"nickSynchronized", 1}, {"scoreSynchronized", 1}});
    w.endRun(3, 57.9f, 2);
    // The ended state persists through these frames, and counting it again would raise the totals
    // and send more requests.
    for (int i = 0; i < 30; ++i) w.frame();
    EXPECT_EQ(w.stored("Overall runs"), 1);
    EXPECT_EQ(w.stored("Overall distance"), 57);
    EXPECT_EQ(w.stored("Overall energy powerup picked"), 2);
    EXPECT_EQ(w.requests().size(), 1u);
    w.am->restart();
    EXPECT_TRUE(w.am->isPlaying);
    EXPECT_EQ(w.am->tubes, 0);
    EXPECT_EQ(w.am->energyPowerUpPicked, 0);
    // A restart must not load the list a second time on top of the first.
    EXPECT_EQ(w.am->achievements().size(), 5u);
    w.endRun(2, 20.5f);
    EXPECT_EQ(w.stored("Overall runs"), 2);
    // Each run is cut to whole units before it is added: 57 from 57.9 plus 20 from 20.5 gives 77.
    EXPECT_EQ(w.stored("Overall distance"), 77);
    EXPECT_EQ(w.stored("Overall tubes"), 5);
}

// Neither synchronized flag is stored, so the name goes first, then the old best of 12, then this
// run's 20. The old best has to be read before 20 replaces it, or 20 would go out twice. The
// resent score carries no mode, which tells it from a played run.
TEST(Records, UnsynchronizedStateResendsThePreviousBestBeforeThisRunsScore) {
    RecordWorld<AchievementManager> w("Zintaro", {{"Tubes", 12}});
    w.engine->settings().setString("nick", "Wren");
    w.endRun(20);
    const auto r = w.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(contains(r[0], "/user/name/1/") && contains(r[0], "name=Wren")) << r[0];
    EXPECT_TRUE(contains(r[1], "/game/score/1?") && contains(r[1], "points=12&") && !contains(r[1], "mode=")) << r[1];
    EXPECT_TRUE(contains(r[2], "points=20&") && contains(r[2], "mode=Arcade")) << r[2];
    EXPECT_EQ(w.stored("Tubes"), 20);
}

// The run is counted before the achievements are checked: 9 becomes 10 and the condition holds in
// the same game over. Checking first would delay it by a run.
TEST(Records, TheTenthGameOverEarnsOutOfTheNestAndQueuesItsPopUp) {
    RecordWorld<AchievementManager> w("Zintaro", {{"Overall runs", 9}});
    EXPECT_FALSE(w.am->achievements()[0]->achieved);
    w.endRun(0);
    EXPECT_EQ(w.stored("Overall runs"), 10);
    EXPECT_TRUE(w.am->achievements()[0]->achieved);
    EXPECT_EQ(w.stored("Achievement 10 Times"), 1);
    EXPECT_EQ(popUps(*w.menu), std::vector<std::string>{"Out of the nest"});
}

// Conditions are also checked while the run is in progress, so reaching 50 tubes earns at once and
// the run total stays 0.
TEST(Records, FiftyTubesEarnMidRunInThatFrame) {
    RecordWorld<AchievementManager> w;
    w.am->updateHorizontalMovement(true, 300.f, 7.f, 49, false);
    w.frame();
    EXPECT_FALSE(w.am->achievements()[3]->achieved);
    w.am->updateHorizontalMovement(true, 310.f, 7.f, 50, false);
    w.frame();
    EXPECT_TRUE(w.am->achievements()[3]->achieved);
    EXPECT_EQ(w.stored("Achievement 50"), 1);
    EXPECT_EQ(w.stored("Overall runs"), 0);
    EXPECT_EQ(popUps(*w.menu).size(), 1u);
    w.am->updateHorizontalMovement(true, 320.f, 7.f, 100, false);
    w.frame();
    EXPECT_TRUE(w.am->achievements()[4]->achieved);
    // The first pop-up is still showing, so the second waits behind it, and the achievement
    // already earned isn't queued again.
    EXPECT_EQ(popUps(*w.menu), (std::vector<std::string>{"One Flew Over the Mushroom Kingdom", "Looking for Mario"}));
}

// The adventure keeper sends 0 points in spite of the 9 tubes, with the scene name as the stage,
// and leaves the stored best and run total alone. The synchronized flags are unset here too, yet
// neither a name nor an old best is sent.
TEST(Records, AdventureSendsTheResultWithoutRecords) {
    struct Case {
        bool won;
        const char* dead;
    };
    for (Case k : {Case{true, "dead=False"}, Case{false, "dead=True"}}) {
        RecordWorld<F1AchievementManager> w("1-3", {{"Tubes", 5}});
        w.am->updateHorizontalMovement(false, 80.f, 0.f, 9, k.won);
        w.frame();
        // The second frame shows that the ended state isn't sent twice.
        w.frame();
        const auto r = w.requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(contains(r[0], "points=0&") &&
                    contains(r[0], "mode=Adventure&" + std::string(k.dead) + "&stage=1-3"))
            << r[0];
        EXPECT_EQ(w.stored("Tubes"), 5);
        EXPECT_EQ(w.stored("Overall runs"), 0);
    }
}

TEST(Records, LogsEachAchievementsLoadAndTheCount) {
    Engine::Options o = test::quietOptions();
    Engine e(std::move(o));
    auto list = AchievementManager::getAchievementList(e);
    EXPECT_EQ(list.size(), 5u);
    // Taking the lines here keeps the list built by hand out of the next batch.
    const auto lines = e.log().takeLines();
    ASSERT_EQ(lines.size(), 5u);
    for (auto& l : lines) EXPECT_EQ(l, "Start achievement");
    SceneObject& bird = e.world().create("Bird");
    bird.addComponent<AchievementManager>();
    e.frame(1.f / 60.f);
    const auto more = e.log().takeLines();
    // Five load lines come first, which puts the count at index 5. Further lines may follow, so
    // the size is only a lower bound.
    ASSERT_GE(more.size(), 6u);
    EXPECT_EQ(more[5], "Achievements loaded in this scene: 5");
}
