/*
 * Creates the ranking client through its ensure function from several scene builders and checks
 * that one component survives, then checks how its fields dump. The first builder call makes the
 * tagged object and later calls must return the same one. No request is sent, so the dump shows
 * the starting values.
 */
#include "tests/game/ranking/ranking_fixture.h"
#include "tests/support/quiet_engine.h"

namespace vollary {
namespace {

TEST(RankingConnectorObject, CreatedOnceKeptAcrossScenesFoundByTag) {
    Engine::Options o = test::quietOptions();
    Engine engine(std::move(o));
    QuovaRankingConnector* first = nullptr;
    auto build = [&](Engine& e) {
        auto& rc = ensureRankingConnector(e);
        if (!first) first = &rc;
        EXPECT_EQ(&rc, first);
        e.world().create("Scenery");
    };
    engine.addScene({"StartMenu", build});
    engine.addScene({"Zintaro", build});
    ASSERT_TRUE(engine.openScene("StartMenu"));
    engine.frame(1.f / 60.f);
    engine.loadScene("Zintaro");
    engine.frame(1.f / 60.f);
    engine.loadScene("StartMenu");
    engine.frame(1.f / 60.f);

    // The third load returned to the first scene, so its builder ran twice. A second client would
    // show up here as another tagged object.
    auto tagged = engine.world().findAllWithTag("QuovaRankingConnector");
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0]->name(), "QuovaRankingConnector");
    EXPECT_TRUE(tagged[0]->keptAcrossScenes());
    EXPECT_EQ(tagged[0]->getComponent<QuovaRankingConnector>(), first);
    EXPECT_EQ(tagged[0]->getComponents<QuovaRankingConnector>().size(), 1u);
}

TEST(RankingConnectorObject, FieldsDumpUnderTheirNames) {
    Engine::Options o = test::quietOptions();
    Engine engine(std::move(o));
    auto& rc = ensureRankingConnector(engine);
    engine.frame(1.f / 60.f);
    // Compares the exact text, so the order of the fields counts as well as their values.
    EXPECT_EQ(rc.fieldsToJson().dump(),
              R"({"name":"","score":0,"mode":"","death":true,"stage":"","isNameSynchronized":1,)"
              R"("isScoreSynchronized":1,"writeSyncFlagsOnUpdate":false,"syncFlagsRaisedInFrame":0})");
    EXPECT_FALSE(engine.settings().has("nickSynchronized"));  // nothing written until a request
}

}  // namespace
}  // namespace vollary
