// Energy power-ups: placed by segment slots, collected on contact, refilling the light energy.
#include <gtest/gtest.h>

#include "game/flight/energy_power_up.h"
#include "tests/game/flight/arcade_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {

// A smaller world than the arcade one: the bird flies level at y = 3, with no gravity, flap
// control or menus, so the forward move alone brings it to a power-up.
struct PowerUpWorld {
    std::unique_ptr<Engine> engine = quietEngine();
    SceneObject* bird = nullptr;
    FPlayerHorizontalMovement* h = nullptr;
    FLightChanger* light = nullptr;
    AchievementManager* am = nullptr;
    ObjectTemplate* powerUp = nullptr;

    PowerUpWorld() {
        World& w = engine->world();
        powerUp = &w.addTemplate({"PowerUp", glm::vec3(0.f), {1, 0, 0, 0}, glm::vec3(1.f), [](SceneObject& r) {
                                      auto& s = r.addComponent<SphereCollider>();
                                      s.radius = 0.4f;
                                      // The collider is a trigger, so the orb reports the contact
                                      // without blocking the bird.
                                      s.isTrigger = true;
                                      r.addComponent<EnergyPowerUp>();
                                  }});
        const TestBird<ArcadeBird> b = buildTestBird<ArcadeBird>(w, {.at = {0.f, 3.f, 0.f},
                                                                     .body = true,
                                                                     .gravity = false,
                                                                     .powerUps = true,
                                                                     .vertical = false,
                                                                     .menus = false});
        bird = b.object;
        h = b.horizontal;
        am = b.records;
        light = &bird->addComponent<FLightChanger>();
        light->playerLights = &w.create("PlayerLights");
        h->velocity = 5.f;
        // Level build mode keeps segments from being streamed in, so the tests meet only the
        // objects they create.
        h->levelBuild = true;
        h->powerUp = powerUp;
        h->powerUpProbability = 1.f;
        h->puEnergyIncrease = 100;
        // Starting at 250 makes one refill of 100 show as 350, and a second one would show as 450.
        light->lightEnergy = 250.f;
        w.runCreates();
    }
};

}  // namespace

TEST(PowerUp, FlyingThroughOneRefillsTheLightAndCountsIt) {
    PowerUpWorld p;
    SceneObject& orb = p.engine->world().instantiate(*p.powerUp);
    orb.setPosition({1.5f, 3.f, 0.f});
    ASSERT_EQ(orb.name(), "PowerUp(Clone)");
    // At 5 units a second, 30 frames cover 2.5 units, enough to reach the orb at x = 1.5. The loop
    // ends early once the orb can no longer be found.
    for (int i = 0; i < 30 && p.engine->world().find("PowerUp(Clone)"); ++i) p.engine->frame(1.f / 60.f);
    EXPECT_EQ(p.engine->world().find("PowerUp(Clone)"), nullptr);
    EXPECT_FLOAT_EQ(p.light->lightEnergy, 350.f);
    EXPECT_EQ(p.am->energyPowerUpPicked, 1);
    EXPECT_GT(p.h->velocity, 0.f);
}

// Another object neither collects the orb nor uses it up. After the bird has taken it, the contact
// that follows adds nothing, so the energy stops at 350.
TEST(PowerUp, RefillsOnceAndOnlyForTheBird) {
    PowerUpWorld p;
    SceneObject& orb = p.engine->world().instantiate(*p.powerUp);
    auto* e = orb.getComponent<EnergyPowerUp>();
    SceneObject& other = p.engine->world().create("Rock");
    e->collectBy(other);
    EXPECT_FALSE(e->isCollected());
    e->collectBy(*p.bird);
    e->onContact(*p.bird);
    EXPECT_TRUE(e->isCollected());
    EXPECT_FLOAT_EQ(p.light->lightEnergy, 350.f);
}

TEST(PowerUp, SlotsPlaceOneWithTheBirdsProbabilityAsAChildOfTheSegment) {
    // Probabilities of 1 and 0 take chance out of the test: the slot must place an orb in the
    // first case and must not in the second.
    for (float probability : {1.f, 0.f}) {
        PowerUpWorld p;
        p.h->powerUpProbability = probability;
        World& w = p.engine->world();
        SceneObject& segment = w.create("Segment(Clone)");
        segment.setPosition({40.f, 0.f, 0.f});
        SceneObject& slot = w.create("PowerUpSlot", &segment);
        slot.setLocalPosition({5.f, 2.f, 0.f});
        // The slot reads the probability from its mover, so the mover is set before runCreates()
        // and the frame that follow.
        slot.addComponent<PowerUpSlot>().mover = p.h;
        w.runCreates();
        p.engine->frame(1.f / 60.f);
        SceneObject* placed = segment.find("PowerUp(Clone)");
        if (probability > 0) {
            ASSERT_NE(placed, nullptr);
            // The orb stands at the slot's world position, 40 + 5 = 45. Being a child of the
            // segment, it goes when the segment is destroyed, which is checked after one more
            // frame.
            EXPECT_EQ(placed->position(), glm::vec3(45.f, 2.f, 0.f));
            segment.destroy();
            p.engine->frame(1.f / 60.f);
            EXPECT_EQ(w.find("PowerUp(Clone)"), nullptr);
        } else {
            EXPECT_EQ(placed, nullptr);
        }
    }
}
