// The light switch, its energy and the battery display.
#include <gtest/gtest.h>

#include "tests/game/flight/arcade_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {

// An arcade world with a light switch on the bird and a battery display. The pointers only refer
// to objects that the world created, so they must not be used after it is gone.
struct LitWorld : ArcadeWorld {
    FLightChanger* light = nullptr;
    GUIEnergyManager* battery = nullptr;
    ImageOverlay* body = nullptr;
    TextOverlay* energyText = nullptr;
    Light* scenery = nullptr;
    SceneObject *playerLights = nullptr, *background = nullptr, *particles = nullptr;
    ImageOverlay* bars[5] = {};

    // The components are added and their fields filled in first, and runCreates() comes last, so
    // that creation finds each reference already in place.
    LitWorld() : ArcadeWorld(Config{}) {
        World& w = engine->world();
        light = &bird->addComponent<FLightChanger>();
        playerLights = &w.create("PlayerLights", bird);
        SceneObject& sl = w.create("SceneryLights");
        scenery = &sl.addComponent<Light>();
        scenery->intensity = 0.f;
        background = &w.create("Background");
        particles = &w.create("Particles");
        SceneObject& et = w.create("EnergyText");
        energyText = &et.addComponent<TextOverlay>();
        SceneObject& b = w.create("Battery");
        body = &b.addComponent<ImageOverlay>();
        battery = &b.addComponent<GUIEnergyManager>();
        // These are the addresses of the battery's five separate members, which lets one loop
        // create each bar and hook it up in order.
        ImageOverlay** slots[] = {&battery->bb1, &battery->bb2, &battery->bb3, &battery->bb4, &battery->bb5};
        for (int k = 0; k < 5; ++k) {
            SceneObject& bar = w.create("Bar" + std::to_string(k + 1), &b);
            // The bars start at z = 0, between the lit depth of 1 and the unlit depth of -1, so
            // either state has to move them.
            bar.setPosition({0.5f, 0.5f, 0.f});
            bars[k] = &bar.addComponent<ImageOverlay>();
            *slots[k] = bars[k];
        }
        light->playerLights = playerLights;
        light->sceneryLights = &sl;
        light->background = background;
        light->particles = particles;
        light->energyGUI = &et;
        light->bateryGUI = &b;
        // With a step of 0.1 s these values give a fade-in of t = 6 * 0.1 = 0.6, a fade-out of t =
        // 3 * 0.1 = 0.3 and a drain of 50 * 0.1 = 5.
        light->lightIntensity = 2.f;
        light->lerpOn = 6.f;
        light->lerpOff = 3.f;
        light->lightEnergy = 500.f;
        light->EnergyDecreaseFactor = 50.f;
        w.runCreates();
    }
    bool lit() const { return light->isLightsOn(); }
};

}  // namespace

TEST(Light, HoldingJumpLightsTheSceneryAndDrains) {
    LitWorld a;
    a.startUp();
    EXPECT_FALSE(a.lit());
    EXPECT_TRUE(a.playerLights->activeSelf());
    EXPECT_TRUE(a.particles->activeSelf());
    EXPECT_FALSE(a.background->activeSelf());
    EXPECT_EQ(a.energyText->text, "Light Energy: 500");
    a.engine->input().pressKey(Key::Space);
    a.frame(0.1f);
    EXPECT_TRUE(a.lit());
    EXPECT_FALSE(a.playerLights->activeSelf());
    EXPECT_TRUE(a.background->activeSelf());
    EXPECT_FALSE(a.particles->activeSelf());
    EXPECT_NEAR(a.light->lightEnergy, 495.f, 1e-4);
    EXPECT_NEAR(a.scenery->intensity, 2.f * 0.6f, 1e-5);  // one fade step of t = 0.6
    EXPECT_EQ(a.energyText->text, "Light Energy: 495");
    EXPECT_NEAR(a.battery->energy, 495.f, 1e-4);
    EXPECT_NEAR(a.am->energy, 495.f, 1e-4);
    // The unclamped t would be 6 * 0.5 = 3 and would carry the intensity past its target of 2.
    a.frame(0.5f);  // t clamps to 1
    EXPECT_FLOAT_EQ(a.scenery->intensity, 2.f);
    a.engine->input().releaseKey(Key::Space);
    // After the release the light fades instead of cutting out: 2 * (1 - 0.3) = 1.4.
    a.frame(0.1f);
    EXPECT_FALSE(a.lit());
    EXPECT_NEAR(a.scenery->intensity, 2.f * 0.7f, 1e-5);
}

TEST(Light, AlwaysOnStaysLitWithoutUsingEnergy) {
    LitWorld a;
    a.light->alwaysOn = true;
    a.frames(30);
    EXPECT_TRUE(a.lit());
    EXPECT_FLOAT_EQ(a.light->lightEnergy, 500.f);
}

// The energy is tested before the drain, so 0.01 is enough for one more lit frame: 0.01 - 50 *
// 0.02 = -0.99. In the next frame the key is still down, yet the light goes out for lack of
// energy. The text shows 0, not the negative value.
TEST(Light, TheLastLitFrameCanGoBelowZeroThenItIsDark) {
    LitWorld a;
    a.light->lightEnergy = 0.01f;
    a.engine->input().pressKey(Key::Space);
    a.frame(0.02f);
    EXPECT_TRUE(a.lit());
    EXPECT_NEAR(a.light->lightEnergy, -0.99f, 1e-5);
    a.frame(0.02f);
    EXPECT_FALSE(a.lit());
    EXPECT_EQ(a.energyText->text, "Light Energy: 0");
    EXPECT_EQ(a.body->color, glm::vec4(0.f, 0.f, 0.f, 1.f));
}

TEST(Light, TouchesOnTheLeftHalfLightOnlyWhileHeld) {
    struct Case {
        float x;
        bool lit;
    };
    // 1080 wide: the half is 540, which counts as the right half.
    for (Case k : {Case{100.f, true}, Case{539.5f, true}, Case{540.f, false}, Case{900.f, false}}) {
        LitWorld a;
        a.startUp();
        a.engine->input().touch(1, TouchPhase::Began, {k.x, 800.f});
        a.frame();
        EXPECT_EQ(a.lit(), k.lit) << k.x;
        // This frame checks that a touch lights for as long as it is held, unlike a flap, which
        // needs a touch that has just begun.
        a.frame();  // still held (stationary)
        EXPECT_EQ(a.lit(), k.lit) << k.x;
        a.engine->input().touch(1, TouchPhase::Ended, {k.x, 800.f});
        a.frame();
        EXPECT_FALSE(a.lit()) << k.x;
    }
}

TEST(Light, ATouchOnTheLeftHalfAlsoFlapsButOnlyAsItBegins) {
    LitWorld a;
    a.startUp();
    a.engine->input().touch(1, TouchPhase::Began, {100.f, 800.f});
    a.frame();
    EXPECT_TRUE(a.lit());
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 6.f);
    // The same touch feeds two rules: the light follows the hold, while the flap takes only the
    // beginning, so the speed stays at 6 instead of growing with each frame.
    a.frames(3);  // held: still lit, no further kick
    EXPECT_TRUE(a.lit());
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 6.f);
}

TEST(Light, APausedSwitchKeepsItsStateAndEnergy) {
    LitWorld a;
    a.engine->input().pressKey(Key::Space);
    a.frame();
    ASSERT_TRUE(a.lit());
    a.light->pause();
    EXPECT_TRUE(a.light->paused());
    const float e = a.light->lightEnergy;
    // The value -5 marks both receivers. If the paused switch still reported its energy, the marks
    // would be overwritten during the ten frames.
    a.am->energy = -5.f;
    a.battery->energy = -5.f;
    // The key is let go during the pause and nothing changes until resume(); the first frame after
    // that reads the input again and turns the light off.
    a.engine->input().releaseKey(Key::Space);
    a.frames(10);
    EXPECT_TRUE(a.lit());
    EXPECT_EQ(a.light->lightEnergy, e);
    EXPECT_EQ(a.am->energy, -5.f);
    EXPECT_EQ(a.battery->energy, -5.f);
    a.light->resume();
    a.frame();
    EXPECT_FALSE(a.lit());
}

// As with the flap control, pause() is refused at zero forward speed, so the switch goes on
// lighting and using energy.
TEST(Light, PauseOfAStoppedBirdIsNoPauseAndTheSwitchStillWorks) {
    LitWorld a;
    a.startUp();
    a.h->velocity = 0.f;
    a.light->pause();
    EXPECT_FALSE(a.light->paused());
    a.engine->input().pressKey(Key::Space);
    a.frame();
    EXPECT_TRUE(a.lit());
    EXPECT_LT(a.light->lightEnergy, 500.f);
}

// One second of light costs about 50, leaving near 450, and a restart does not give it back.
// increaseEnergy() adds to what is left, while restoreLightEnergy() returns to the starting 500
// and also ends a pause.
TEST(Light, RestartLeavesTheEnergyAndRefillsRestoreIt) {
    LitWorld a;
    a.engine->input().pressKey(Key::Space);
    a.frames(60);
    const float e = a.light->lightEnergy;
    ASSERT_LT(e, 500.f);
    a.h->restartGame();
    EXPECT_EQ(a.light->lightEnergy, e);
    a.light->increaseEnergy(7);
    EXPECT_FLOAT_EQ(a.light->lightEnergy, e + 7.f);
    a.light->pause();
    a.light->restoreLightEnergy();
    EXPECT_FALSE(a.light->paused());
    EXPECT_FLOAT_EQ(a.light->lightEnergy, 500.f);
}

// From 0 to 100 the colour is red with brightness e / 100. From 100 to 900 the hue runs as (e -
// 100) / 800 * H, so 500 gives H / 2. From 900 to 1000 the saturation falls to 0, with 950 at one
// half. Values outside the range keep the black or white of the nearer end.
TEST(Battery, ColourRunsFromBlackThroughTheWheelToWhite) {
    // H is the last hue of the run, 264 degrees, written as a fraction of a full turn.
    const float H = 264.f / 360.f;
    auto hsv = [](float h, float s, float v) { return glm::vec4(hsvToRgb({h, s, v}), 1.f); };
    struct Case {
        float e;
        glm::vec4 colour;
    };
    for (Case k :
         {Case{0.f, {0, 0, 0, 1}}, Case{-3.f, {0, 0, 0, 1}}, Case{50.f, {0.5f, 0, 0, 1}}, Case{100.f, {1, 0, 0, 1}},
          Case{500.f, hsv(H / 2.f, 1, 1)}, Case{899.f, hsv(799.f / 800.f * H, 1, 1)}, Case{950.f, hsv(H, 0.5f, 1)},
          Case{1000.f, {1, 1, 1, 1}}, Case{5000.f, {1, 1, 1, 1}}}) {
        const glm::vec4 c = GUIEnergyManager::batteryColour(k.e);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], k.colour[i], 1e-5) << "e " << k.e << " channel " << i;
    }
    // e = 500 is green: hue 132 degrees.
    const glm::vec4 green = GUIEnergyManager::batteryColour(500.f);
    EXPECT_GT(green.g, green.r);
    EXPECT_GT(green.g, green.b);
}

// Bar n is lit when the energy is strictly above 180 * (n - 1) + 180, that is 180 * n: 541 lights
// three bars because 3 * 180 = 540, while exactly 900 lights four.
TEST(Battery, BarsLightAbove180PerBarAndMoveInDepthOnlyWhenNeeded) {
    LitWorld a;
    a.startUp();
    struct Case {
        float e;
        int lit;
    };
    for (Case k : {Case{180.f, 0}, Case{180.5f, 1}, Case{360.f, 1}, Case{541.f, 3}, Case{900.f, 4}, Case{901.f, 5}}) {
        a.battery->energy = k.e;
        // The display is run directly instead of through a whole frame, in which the light switch
        // would write its own energy over the value under test.
        a.battery->onFrame();
        for (int b = 0; b < 5; ++b) {
            const float z = a.bars[b]->object().position().z;
            EXPECT_FLOAT_EQ(z, b < k.lit ? 1.f : -1.f) << "e " << k.e << " bar " << b + 1;
            EXPECT_FLOAT_EQ(a.bars[b]->object().position().x, 0.5f);
        }
    }
    // A bar already beyond its depth is left where it is.
    a.bars[0]->object().setPosition({0.5f, 0.5f, 3.f});
    a.battery->energy = 1000.f;
    a.battery->onFrame();
    EXPECT_FLOAT_EQ(a.bars[0]->object().position().z, 3.f);
}
