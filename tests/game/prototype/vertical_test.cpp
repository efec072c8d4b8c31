// The prototype's energy levels: arrow keys, random jumps, the glide and the dark light's colour.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/prototype/prototype_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {
// A world whose random draws always give `r` and count how often they were asked for.
struct LevelWorld : PrototypeWorld {
    float r = 0.5f;
    int draws = 0;
    LevelWorld() : PrototypeWorld(Config{.velocity = 0.f, .levelBuild = true}) {
        v->fluctuationPeriod = 0.f;  // a draw every frame after the first
        v->setRandomSource([this] {
            ++draws;
            return r;
        });
    }
};

float hueDegrees(const Colour& c) { return rgbToHsv(glm::vec3(c)).h * 360.f; }
}  // namespace

TEST(PrototypeLevels, ArrowKeysStepWithinTheBoundsAndUpBlocksDown) {
    struct Case {
        int from;
        bool up, down;
        int expected;
    } cases[] = {
        {4, true, false, 4}, {4, true, true, 4},  // at the top: up does nothing, and still blocks down
        {0, false, true, 0}, {0, true, false, 1}, {2, true, false, 3},  {2, false, true, 1},
        {2, true, true, 3},  {4, false, true, 3}, {1, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " up " << c.up << " down " << c.down);
        LevelWorld p;
        p.r = 0.5f;  // no random step
        p.v->energy = c.from;
        p.frame();
        if (c.up) p.engine->input().pressKey(Key::Up);
        if (c.down) p.engine->input().pressKey(Key::Down);
        p.frame();
        EXPECT_EQ(p.v->energy, c.expected);
    }
}

TEST(PrototypeLevels, RandomDrawsStepAtTheLimitsOnlyWhileTheDarkLightIsOff) {
    struct Case {
        float r;
        int from;
        bool darkLightOn;
        int expected;
    } cases[] = {
        {0.2f, 2, false, 1}, {0.5f, 2, false, 2}, {0.8f, 2, false, 3},
        {0.0f, 0, false, 0}, {1.0f, 4, false, 4},  // the bounds hold
        {0.2f, 2, true, 2},  {0.8f, 2, true, 2},   // no random steps in the dark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << " from " << c.from << " dark light " << c.darkLightOn);
        LevelWorld p;
        p.v->energy = c.from;
        p.playerLights->setActive(c.darkLightOn);
        p.r = 0.5f;
        p.frame();  // time 0 is not past the first mark
        EXPECT_EQ(p.draws, 0);
        p.r = c.r;
        p.frame();
        EXPECT_EQ(p.v->energy, c.expected);
        EXPECT_EQ(p.draws, c.darkLightOn ? 0 : 1);
    }
}

TEST(PrototypeLevels, ArrowKeysStillWorkWithTheDarkLightOn) {
    LevelWorld p;
    p.playerLights->setActive(true);
    p.frame();
    p.press(Key::Down);
    EXPECT_EQ(p.v->energy, 1);
    p.press(Key::Up);
    p.press(Key::Up);
    EXPECT_EQ(p.v->energy, 3);
}

TEST(PrototypeLevels, LateFramesCatchUpOnePeriodPerFrame) {
    LevelWorld p;
    p.v->fluctuationPeriod = 0.5f;
    p.frame(2.f);  // time 0
    // Every late frame (2 s apart) draws once and moves the mark by one period only.
    for (int k = 1; k <= 3; ++k) {
        p.frame(2.f);
        EXPECT_EQ(p.draws, k);
        EXPECT_FLOAT_EQ(p.fields(*p.v)["nextActionTime"].get<float>(), 0.5f * static_cast<float>(k));
    }
    // The mark is 1.5 and the next frame starts at 8: short frames draw once each until the mark
    // has passed the time (1.5 + 14 x 0.5 = 8.5 > 8.14).
    int frames = 0;
    for (;;) {
        const int before = p.draws;
        p.frame(0.01f);
        const int drawn = p.draws - before;
        ASSERT_LE(drawn, 1);
        if (drawn == 0) break;
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(frames, 14);
    EXPECT_FLOAT_EQ(p.fields(*p.v)["nextActionTime"].get<float>(), 8.5f);
}

TEST(PrototypeLevels, TheBirdGlidesToItsLevelAndARandomJumpAddsAQuantumStep) {
    LevelWorld p;
    p.v->smooth = 6.f;          // t = 0.1 per 1/60 s frame
    p.v->quantumSmooth = 60.f;  // the quantum step is a full jump
    p.r = 0.5f;
    p.frame();
    EXPECT_NEAR(p.bird->position().y, 2.f, 1e-5);
    p.press(Key::Up);
    EXPECT_NEAR(p.bird->position().y, 2.1f, 1e-5);
    p.r = 0.8f;
    p.frame();  // the jump to 4 is reached at once, the glide then keeps it
    EXPECT_EQ(p.v->energy, 4);
    EXPECT_NEAR(p.bird->position().y, 4.f, 1e-5);
    EXPECT_FLOAT_EQ(p.bird->position().x, 0.f);
}

TEST(PrototypeLevels, TheDarkLightsHueIsTheLevelsShareOf264Degrees) {
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        LevelWorld p;
        p.frame();
        p.v->energy = level;
        EXPECT_NEAR(hueDegrees(p.v->setNewColor()), 66.f * static_cast<float>(level), 1e-3);
        const Colour c = p.v->setNewColor();
        EXPECT_FLOAT_EQ(c.a, 1.f);
        EXPECT_NEAR(std::max({c.r, c.g, c.b}), 1.f, 1e-6);  // brightness and saturation kept
    }
}

TEST(PrototypeLevels, AStepFadesTheDarkLightTowardTheNewColourButARandomJumpDoesNot) {
    LevelWorld p;
    p.v->smooth = 60.f;  // the fade completes in one frame
    p.frame();
    p.press(Key::Up);
    EXPECT_NEAR(hueDegrees(p.darkLight->colour), 198.f, 1e-3);
    p.r = 0.2f;
    p.frame();
    EXPECT_EQ(p.v->energy, 2);
    EXPECT_NEAR(hueDegrees(p.darkLight->colour), 198.f, 1e-3);
}

TEST(PrototypeLevels, OneLevelOnlyKeepsTheLowestLevelsRed) {
    LevelWorld p;
    p.frame();
    p.v->energyMin = p.v->energyMax = p.v->energy = 3;
    const Colour c = p.v->setNewColor();
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
    EXPECT_NEAR(hueDegrees(c), 0.f, 1e-3);
}
