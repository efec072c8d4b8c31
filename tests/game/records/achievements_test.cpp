// The achievement catalogue.
#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/records/achievement_manager.h"
#include "game/records/achievements.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {

// Gives each test its own engine and a manager owned by that engine's world. No frame is run in
// these tests: they set the manager's fields or the stored settings by hand and call check()
// directly, so the result depends on nothing but those values.
struct Catalogue : ::testing::Test {
    Engine engine{test::quietOptions()};
    AchievementManager* am = nullptr;
    void SetUp() override { am = &engine.world().create("Bird").addComponent<AchievementManager>(); }
    // A missing key reads as 0, so expecting 0 covers both "never written" and "written as zero".
    int stored(const std::string& k) { return engine.settings().getInt(k, 0); }
};

// An achievement with the base test only.
class PlainAchievement : public Achievement {
public:
    PlainAchievement() : Achievement("Plain", "Nothing", "Plain code", "") {}
};

// Gives every achievement type the same signature with a base-class result, so that the threshold
// table can hold these functions as plain pointers.
template <class T>
std::unique_ptr<Achievement> make(Engine& e) {
    return createAchievement<T>(e);
}

}  // namespace

TEST_F(Catalogue, TextsAndCodesOfAllTwelve) {
    struct Row {
        std::unique_ptr<Achievement> a;
        const char *title, *subtitle, *code;
        bool gpg;
    };
    Row rows[] = {
        {make<Achievement10Times>(engine), "Out of the nest", "Play 10 times", "Achievement 10 Times", true},
        {make<Achievement100Times>(engine), "Flying solo", "Play 100 times", "Achievement 100 Times", true},
        {make<Achievement500Times>(engine), "Flyway", "Play 500 times", "Achievement 500 Times", true},
        {make<Achievement50>(engine), "One Flew Over the Mushroom Kingdom", "Fly through 50 tubes or more",
         "Achievement 50", true},
        {make<Achievement100>(engine), "Looking for Mario", "Fly through 100 tubes or more", "Achievement 100", true},
        {make<Achievement1000>(engine), "High Energy", "Travel 1000 meters or more", "Achievement 1000", false},
        {make<Achievement1500>(engine), "Photoelectric Effect", "Travel 1500 meters or more", "Achievement 1500",
         false},
        {make<Achievement20EnergyPUInARun>(engine), "Particle behaviour", "Get 20 energy powerups in a single run",
         "Achievement 20 energy PU in a run", false},
        {make<Achievement5Records>(engine), "Particle accelerator", "Make a personal record five times",
         "Achievement5Records", false},
        {make<AchievementEnergy1000>(engine), "Ultraviolet", "Reach the white battery level", "Achievement Energy 1000",
         false},
        {make<AchievementLowEnergy>(engine), "Infrared", "Almost run out of energy and get recovered",
         "Achievement low energy", false},
        {make<AchievementDebug>(engine), "Debug", "This achievement is for debuggin", "Achievement debug", false},
    };
    for (auto& r : rows) {
        EXPECT_EQ(r.a->title, r.title);
        EXPECT_EQ(r.a->subtitle, r.subtitle);
        EXPECT_EQ(r.a->code, r.code);
        // Only the length of the id is checked: 18 characters for the five rows marked true, empty
        // for the other seven.
        EXPECT_EQ(r.a->GPGID.size(), r.gpg ? 18u : 0u) << r.title;
        EXPECT_EQ(r.a->getLevels(), std::vector<std::string>{""});
        EXPECT_FALSE(r.a->achieved);
    }
}

// The stored number counts as a flag only when it is greater than zero: 1 and 2 load as earned,
// while 0, -1 and a missing key do not.
TEST_F(Catalogue, StoredFlagsAboveZeroLoadAsEarned) {
    struct Case {
        bool store;
        int value;
        bool earned;
    };
    for (Case k : {Case{true, 2, true}, Case{true, 1, true}, Case{true, 0, false}, Case{true, -1, false},
                   Case{false, 0, false}}) {
        // A new engine for each case keeps one case's stored value out of the next. The value has
        // to be stored before make(), because the flag is expected to be loaded as soon as the
        // object exists.
        Engine e(test::quietOptions());
        if (k.store) e.settings().setInt("Achievement 50", k.value);
        EXPECT_EQ(make<Achievement50>(e)->achieved, k.earned) << k.value;
    }
}

// With 0 tubes the condition itself fails, so the true result can only come from the loaded flag.
// The stored 3 must survive, whereas earning it anew would write 1.
TEST_F(Catalogue, AnEarnedAchievementAnswersAtOnceAndWritesNothing) {
    engine.settings().setInt("Achievement 50", 3);
    auto a = make<Achievement50>(engine);
    am->tubes = 0;
    EXPECT_TRUE(a->check(*am));
    EXPECT_EQ(stored("Achievement 50"), 3);
}

TEST_F(Catalogue, TheBaseCheckReportsTheStoredStateOnly) {
    auto a = make<PlainAchievement>(engine);
    am->tubes = 1000;
    EXPECT_FALSE(a->check(*am));
    // Stored after the first object was built, so a second one is made to pick the flag up.
    engine.settings().setInt("Plain code", 1);
    EXPECT_TRUE(make<PlainAchievement>(engine)->check(*am));
}

// Each case has one setter just short of the condition and one that meets it. For most the limit
// itself is enough, as with 49 and 50 tubes, but the energy power-ups need more than 20: 20 fails
// and 21 passes.
TEST_F(Catalogue, ConditionsAtTheirThresholds) {
    struct Case {
        std::unique_ptr<Achievement> (*make)(Engine&);
        // The lambdas in the table capture nothing, so they convert to these plain function
        // pointers.
        void (*setBelow)(AchievementManager&, Engine&);
        void (*setAt)(AchievementManager&, Engine&);
    };
    Case cases[] = {
        {&make<Achievement10Times>, [](AchievementManager&, Engine& e) { e.settings().setInt("Overall runs", 9); },
         [](AchievementManager&, Engine& e) { e.settings().setInt("Overall runs", 10); }},
        {&make<Achievement100Times>, [](AchievementManager&, Engine& e) { e.settings().setInt("Overall runs", 99); },
         [](AchievementManager&, Engine& e) { e.settings().setInt("Overall runs", 100); }},
        {&make<Achievement500Times>, [](AchievementManager&, Engine& e) { e.settings().setInt("Overall runs", 499); },
         [](AchievementManager&, Engine& e) { e.settings().setInt("Overall runs", 500); }},
        {&make<Achievement50>, [](AchievementManager& m, Engine&) { m.tubes = 49; },
         [](AchievementManager& m, Engine&) { m.tubes = 50; }},
        {&make<Achievement100>, [](AchievementManager& m, Engine&) { m.tubes = 99; },
         [](AchievementManager& m, Engine&) { m.tubes = 100; }},
        {&make<Achievement1000>, [](AchievementManager& m, Engine&) { m.position = 999.9f; },
         [](AchievementManager& m, Engine&) { m.position = 1000.f; }},
        {&make<Achievement1500>, [](AchievementManager& m, Engine&) { m.position = 1499.9f; },
         [](AchievementManager& m, Engine&) { m.position = 1500.f; }},
        {&make<Achievement20EnergyPUInARun>, [](AchievementManager& m, Engine&) { m.energyPowerUpPicked = 20; },
         [](AchievementManager& m, Engine&) { m.energyPowerUpPicked = 21; }},
        {&make<Achievement5Records>, [](AchievementManager&, Engine& e) { e.settings().setInt("Overall records", 4); },
         [](AchievementManager&, Engine& e) { e.settings().setInt("Overall records", 5); }},
        {&make<AchievementEnergy1000>, [](AchievementManager& m, Engine&) { m.energy = 999.9f; },
         [](AchievementManager& m, Engine&) { m.energy = 1000.f; }},
        {&make<AchievementDebug>, [](AchievementManager& m, Engine&) { m.position = 9.9f; },
         [](AchievementManager& m, Engine&) { m.position = 10.f; }},
    };
    for (auto& c : cases) {
        // Built before either setter runs, so one object must see a setting change from, say, 9 to
        // 10 runs; the condition has to read current values, not ones remembered from its
        // creation.
        auto a = c.make(engine);
        c.setBelow(*am, engine);
        EXPECT_FALSE(a->check(*am)) << a->title;
        // A failed check must leave the achievement's own key unwritten.
        EXPECT_EQ(stored(a->code), 0) << a->title;
        c.setAt(*am, engine);
        EXPECT_TRUE(a->check(*am)) << a->title;
        EXPECT_TRUE(a->achieved);
        EXPECT_EQ(stored(a->code), 1) << a->title;
        // The manager is shared by all cases, so the run's counters are cleared before the next
        // one.
        am->restart();
    }
}

// The achievement remembers the dip between calls, so the order of checks matters. At x 6 an
// energy of 99 is noted as low without earning anything; at x 7 an energy of 100 completes the
// recovery and stores the flag.
TEST_F(Catalogue, InfraredNeedsADipPastX5AndARecoveryInTheSameRun) {
    auto a = make<AchievementLowEnergy>(engine);
    am->position = 6.f;
    am->energy = 99.f;
    EXPECT_FALSE(a->check(*am));
    am->position = 7.f;
    am->energy = 100.f;
    EXPECT_TRUE(a->check(*am));
    EXPECT_EQ(stored("Achievement low energy"), 1);

    // The first engine now has the flag stored, and an object made there would load as earned. A
    // second engine starts without it.
    Engine e(test::quietOptions());
    auto& m = e.world().create("Bird").addComponent<AchievementManager>();
    auto b = make<AchievementLowEnergy>(e);
    // This dip comes before x 5 and isn't noted, so the full 100 at x 7 has nothing to recover
    // from.
    m.position = 3.f;
    m.energy = 99.f;
    EXPECT_FALSE(b->check(m));
    m.position = 7.f;
    m.energy = 100.f;
    EXPECT_FALSE(b->check(m));
    // A dip, then a new run (back before x 5) forgets it.
    m.energy = 50.f;
    b->check(m);
    // The check at x 0 has to drop the dip noted at x 7, even though energy is now 500. Without
    // that, the check at x 8 would count the high energy as a recovery and earn it.
    m.position = 0.f;
    m.energy = 500.f;
    b->check(m);
    m.position = 8.f;
    EXPECT_FALSE(b->check(m));
}
