// The pilot's planning on small courses built by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "game/pilot/flight_plan.h"

using namespace vollary;
using namespace vollary::pilot;

namespace {

// A column of two tubes at x with the free span [low, high] between them, over a ground at -4.
void column(Course& c, float x, float low, float high) {
    c.boxes.push_back(Bounds{{x - 1.f, -4.5f, -1.f}, {x + 1.f, low, 1.f}});
    c.boxes.push_back(Bounds{{x - 1.f, high, -1.f}, {x + 1.f, 40.f, 1.f}});
}

Course course(std::initializer_list<glm::vec3> columns) {  // (x, low, high)
    Course c;
    c.boxes.push_back(Bounds{{-20.f, -6.5f, -4.f}, {200.f, -4.f, 4.f}});  // the ground
    for (const glm::vec3& col : columns) column(c, col.x, col.y, col.z);
    c.prepare();
    return c;
}

Bird arcadeBird() {
    Bird b;
    b.jump = 5.5f;
    return b;
}

State at(float x, float y, float vy) {
    State s;
    s.x = x;
    s.y = y;
    s.vy = vy;
    s.speed = 6.f;
    return s;
}

TEST(PilotBird, FlapCapsAndApex) {
    struct Case {
        float maxRise, maxAltitude, y, vy, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {inf, inf, 0.f, -8.f, -2.5f},   // a flap while falling only slows the fall
        {inf, inf, 0.f, 3.f, 8.5f},     // flaps add up
        {30.f, inf, 0.f, 29.f, 34.5f},  // below the cap the kick stands
        {30.f, inf, 0.f, 30.f, 30.f},   // at the cap it is refused
        {inf, 550.f, 551.f, 3.f, 0.f},  // above the altitude cap the bird stops rising
        {inf, 550.f, 550.f, 3.f, 8.5f},
    };
    for (const Case& c : cases) {
        Bird b = arcadeBird();
        b.maxRiseSpeed = c.maxRise;
        b.maxAltitude = c.maxAltitude;
        EXPECT_FLOAT_EQ(b.flapped(c.y, c.vy), c.expected) << c.y << " " << c.vy;
    }
    Bird b = arcadeBird();
    EXPECT_NEAR(b.apex(1.f, 9.8f), 1.f + 4.9f, 1e-4f);
    EXPECT_EQ(b.apex(1.f, -2.f), 1.f);
    b.gravity = 0.f;
    EXPECT_TRUE(std::isinf(b.apex(1.f, 0.5f)));
}

TEST(PilotCourse, GapsOfColumnsUpsideDownOrNot) {
    Course c = course({{10.f, 0.f, 4.6f}, {20.f, -2.f, 2.6f}});
    // An upside-down stretch is only another column: here its parts come in the other order.
    c.boxes.push_back(Bounds{{29.f, 5.f, -1.f}, {31.f, 40.f, 1.f}});
    c.boxes.push_back(Bounds{{29.f, -4.5f, -1.f}, {31.f, 1.f, 1.f}});
    c.prepare();
    ASSERT_EQ(c.gaps.size(), 3u);
    EXPECT_EQ(c.gaps[0].low, 0.f);
    EXPECT_EQ(c.gaps[0].high, 4.6f);
    EXPECT_EQ(c.gaps[2].low, 1.f);
    EXPECT_EQ(c.gaps[2].high, 5.f);
    EXPECT_EQ(c.gaps[2].left, 29.f);
    EXPECT_EQ(c.gapAhead(0.f, 0.45f), &c.gaps[0]);
    EXPECT_EQ(c.gapAhead(11.4f, 0.45f), &c.gaps[0]);  // still inside, radius included
    EXPECT_EQ(c.gapAhead(11.5f, 0.45f), &c.gaps[1]);
    EXPECT_EQ(c.gapAhead(40.f, 0.45f), nullptr);
}

TEST(PilotDecide, FlapsToKeepOffTheGroundAndWaitsWhenAFlapWouldOvershoot) {
    const Course c = course({{10.f, -1.f, 3.6f}, {20.f, -1.f, 3.6f}});
    const Settings settings;
    // Falling fast just above the ground, a physics step due in this frame and the next: without a
    // flap now the bird touches the ground before it can flap again.
    State low = at(0.f, -3.25f, -6.f);
    low.accumulator = 0.019;
    EXPECT_TRUE(decide(arcadeBird(), c, low, settings).flap);
    // Near the gap's top: a flap would carry the bird into the upper tube.
    EXPECT_FALSE(decide(arcadeBird(), c, at(0.f, 2.5f, 0.f), settings).flap);
}

TEST(PilotDecide, NeverFlapsAboveTheGapItAimsFor) {
    // Whatever the state, after the pilot's flap the top of the arc stays below the gap's top.
    const Course c = course({{10.f, 0.f, 4.6f}, {20.f, 2.f, 6.6f}, {30.f, -2.f, 2.6f}});
    const Bird b = arcadeBird();
    const Settings settings;
    int flaps = 0;
    for (float x = 0.f; x < 30.f; x += 1.5f)
        for (float y = -3.f; y < 6.f; y += 0.5f)
            for (float vy = -8.f; vy <= 8.f; vy += 2.f) {
                const State s = at(x, y, vy);
                if (!decide(b, c, s, settings).flap) continue;
                ++flaps;
                // The flap comes in the next frame; from an empty accumulator no physics step runs first.
                const float vyNext = vy, yNext = y;
                const Gap* g = c.gapAhead(x + s.speed * settings.frameTime, b.radius);
                ASSERT_NE(g, nullptr);
                EXPECT_LE(b.apex(yNext, b.flapped(yNext, vyNext)), g->high - b.radius + 1e-3f)
                    << "x " << x << " y " << y << " vy " << vy;
            }
    EXPECT_GT(flaps, 50);
}

TEST(PilotDecide, ClearFlightNeedsFewPredictions) {
    const Course c = course({{10.f, 0.f, 4.6f}, {20.f, 0.f, 4.6f}, {30.f, 0.f, 4.6f}});
    const Decision d = decide(arcadeBird(), c, at(0.f, 2.3f, 0.f), Settings{});
    EXPECT_EQ(d.rollouts, 2);
}

}  // namespace
