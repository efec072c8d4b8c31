/*
 * Checks how bodies move over time: frame times are gathered into fixed steps of 0.02 seconds, and
 * each step updates velocity from gravity, then position from the new velocity. Some tests call
 * advance() with chosen frame times to see how many steps run and what time is carried over,
 * others run whole steps through the harness. The rest cover the component defaults and the
 * switches that stop a body from moving. The last test shows that the result depends on the number
 * of steps and not on how the time was split into frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics_harness.h"

namespace vollary::testing {
namespace {

TEST(PhysicsIntegration, DefaultsOfTheComponents) {
    World world;
    SceneObject& o = world.create("o");
    auto& rb = o.addComponent<RigidBody>();
    auto& box = o.addComponent<BoxCollider>();
    auto& sphere = o.addComponent<SphereCollider>();
    EXPECT_EQ(rb.velocity, glm::vec3(0.f));
    EXPECT_TRUE(rb.useGravity);
    EXPECT_FALSE(rb.isKinematic);
    EXPECT_EQ(box.size, glm::vec3(1.f));
    EXPECT_EQ(box.center, glm::vec3(0.f));
    EXPECT_FALSE(box.isTrigger);
    EXPECT_FLOAT_EQ(sphere.radius, 0.5f);
    // Comparing the dumped text fixes the names, the order of the fields and their number format,
    // as well as the default values.
    EXPECT_EQ(rb.fieldsToJson().dump(), R"({"velocity":[0.0,0.0,0.0],"useGravity":true,"isKinematic":false})");
    EXPECT_EQ(box.fieldsToJson().dump(), R"({"center":[0.0,0.0,0.0],"size":[1.0,1.0,1.0],"isTrigger":false})");
    EXPECT_EQ(sphere.fieldsToJson().dump(), R"({"center":[0.0,0.0,0.0],"radius":0.5,"isTrigger":false})");
    std::string error;
    // Whole numbers must be accepted for a float vector.
    EXPECT_TRUE(rb.setField("velocity", Json::array({1, 2, 3}), error)) << error;
    EXPECT_EQ(rb.velocity, glm::vec3(1, 2, 3));
    EXPECT_TRUE(rb.setField("useGravity", false, error)) << error;
    EXPECT_FALSE(rb.useGravity);
}

TEST(PhysicsIntegration, DefaultGravity) {
    World world;
    PhysicsWorld physics(world);
    EXPECT_EQ(physics.gravity(), glm::vec3(0.f, -9.81f, 0.f));
    physics.setGravity({0.f, -9.8f, 0.f});
    EXPECT_EQ(physics.gravity(), glm::vec3(0.f, -9.8f, 0.f));
}

// Frame sequences and the steps they run, with the time carried over.
struct StepCase {
    // Becomes the suffix of the test name.
    const char* name;
    // Frame times in seconds, fed to advance() in order.
    std::vector<float> frames;
    uint64_t steps;
    // Seconds left over after the last whole step, less than one step.
    double carried;
};

class StepCount : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCount, RunsWholeStepsAndCarriesTheRest) {
    PhysicsHarness h;
    // Calls advance() directly so that the step count comes purely from the listed frame times.
    for (float dt : GetParam().frames) h.physics.advance(dt);
    EXPECT_EQ(h.physics.stepCount(), GetParam().steps);
    EXPECT_NEAR(h.physics.accumulatedTime(), GetParam().carried, 1e-5);
}

// Stands for a broken frame time. Added to the carried time it would stay there and stop all later
// steps, so it has to be dropped.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Three 60ths make 0.05 seconds: two steps and 0.01 carried. The float 0.02f is slightly below
// 0.02, yet a single such frame must still give a whole step. A negative frame leaves no debt
// behind. The 10 second stall runs 50 steps, one second's worth, and drops the rest instead of
// carrying it into later frames.
INSTANTIATE_TEST_SUITE_P(
    Frames, StepCount,
    ::testing::Values(StepCase{"three60ths", {1.f / 60, 1.f / 60, 1.f / 60}, 2, 0.01},
                      StepCase{"oneStep", {0.02f}, 1, 0}, StepCase{"halfStep", {0.01f}, 0, 0.01},
                      StepCase{"halvesAddUp", {0.01f, 0.01f}, 1, 0},
                      StepCase{"fiftieths", {1.f / 50, 1.f / 50, 1.f / 50, 1.f / 50, 1.f / 50}, 5, 0},
                      StepCase{"longFrame", {0.05f}, 2, 0.01},
                      StepCase{"sixtyFrames", std::vector<float>(60, 1.f / 60), 50, 0},
                      StepCase{"zeroAndNegative", {0.f, -1.f}, 0, 0}, StepCase{"notANumber", {kNaN, 0.02f}, 1, 0},
                      StepCase{"stallIsCapped", {10.f}, 50, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsIntegration, GravityOverFixedSteps) {
    PhysicsHarness h;
    SceneObject& o = h.world.create("ball");
    o.setPosition({1.f, 10.f, 2.f});
    auto& rb = o.addComponent<RigidBody>();
    for (int i = 0; i < 3; ++i) h.physics.advance(1.f / 60.f);
    // Two steps: velocity first, then position with the new velocity.
    const float g = -9.81f, s = 0.02f;
    EXPECT_FLOAT_EQ(rb.velocity.y, 2 * g * s);
    // The first step moves by g * s * s and the second by twice that, together about -0.0118.
    // Updating the position before the velocity would give only a third of it.
    EXPECT_FLOAT_EQ(o.position().y, 10.f + g * s * s + 2 * g * s * s);
    EXPECT_FLOAT_EQ(o.position().x, 1.f);
    EXPECT_FLOAT_EQ(o.position().z, 2.f);
    // The carried 0.01 s plus one more 60th makes the third step.
    h.physics.advance(1.f / 60.f);
    EXPECT_EQ(h.physics.stepCount(), 3u);
    EXPECT_FLOAT_EQ(rb.velocity.y, 3 * g * s);
}

TEST(PhysicsIntegration, WorldGravitySetByTheGame) {
    PhysicsHarness h;
    h.physics.setGravity({0.f, -9.8f, 0.f});
    SceneObject& o = h.world.create("ball");
    auto& rb = o.addComponent<RigidBody>();
    h.physics.advance(0.02f);
    // One step of 0.02 seconds, so the velocity shows the gravity that was set and not the default
    // of -9.81.
    EXPECT_FLOAT_EQ(rb.velocity.y, -9.8f * 0.02f);
}

TEST(PhysicsIntegration, GravitySwitchOffKeepsVelocity) {
    PhysicsHarness h;
    SceneObject& o = h.world.create("ball");
    auto& rb = o.addComponent<RigidBody>();
    rb.useGravity = false;
    rb.velocity = {0.f, 2.f, 0.f};
    h.steps(10);
    EXPECT_FLOAT_EQ(rb.velocity.y, 2.f);
    // Ten steps of 0.02 seconds at 2 units per second give 0.4.
    EXPECT_NEAR(o.position().y, 0.4f, 1e-5);
    // Switched off with zero velocity (a crashed bird): it stays where it is.
    rb.velocity = glm::vec3(0.f);
    const glm::vec3 at = o.position();
    h.steps(10);
    // Exact equality is meant: a body at rest may not creep even by a rounding error.
    EXPECT_EQ(o.position(), at);
    // And on again: it falls.
    rb.useGravity = true;
    h.steps(1);
    EXPECT_LT(o.position().y, at.y);
}

TEST(PhysicsIntegration, VelocityKickAddsToFall) {
    PhysicsHarness h;
    SceneObject& o = h.world.create("bird");
    auto& rb = o.addComponent<RigidBody>();
    h.steps(5);
    const float before = rb.velocity.y;
    // Game code may write the velocity between steps. The next step must add gravity to the
    // changed value, not replace it.
    rb.velocity.y += 6.f;
    h.steps(1);
    EXPECT_FLOAT_EQ(rb.velocity.y, before + 6.f - 9.81f * 0.02f);
}

TEST(PhysicsIntegration, KinematicAndInactiveBodiesDoNotMove) {
    PhysicsHarness h;
    SceneObject& k = h.world.create("kinematic");
    auto& rbK = k.addComponent<RigidBody>();
    rbK.isKinematic = true;
    rbK.velocity = {1.f, 0.f, 0.f};
    SceneObject& off = h.world.create("inactive");
    auto& rbOff = off.addComponent<RigidBody>();
    off.setActive(false);
    SceneObject& disabled = h.world.create("disabled");
    auto& rbDisabled = disabled.addComponent<RigidBody>();
    rbDisabled.setEnabled(false);
    h.steps(10);
    EXPECT_EQ(k.position(), glm::vec3(0.f));
    // A kinematic body keeps the velocity it was given, but the steps neither apply it nor add
    // gravity to it.
    EXPECT_EQ(rbK.velocity, glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(off.position(), glm::vec3(0.f));
    // No fall speed builds up while the object is inactive, so it starts from rest when it is
    // switched on again.
    EXPECT_EQ(rbOff.velocity, glm::vec3(0.f));
    EXPECT_EQ(disabled.position(), glm::vec3(0.f));
    off.setActive(true);
    h.steps(1);
    EXPECT_LT(off.position().y, 0.f);
}

TEST(PhysicsIntegration, ChildBodyMovesInWorldSpace) {
    PhysicsHarness h;
    SceneObject& parent = h.world.create("parent");
    parent.setPosition({10.f, 0.f, 0.f});
    parent.setLocalScale(glm::vec3(2.f));
    SceneObject& child = h.world.create("child", &parent);
    auto& rb = child.addComponent<RigidBody>();
    rb.useGravity = false;
    rb.velocity = {1.f, 0.f, 0.f};
    h.steps(50);
    // One second at 1 unit per second moves the child from world x 10 to 11. Applied in the
    // parent's space, which is scaled by 2, the same velocity would take it to 12.
    EXPECT_NEAR(child.position().x, 11.f, 1e-4);
}

TEST(PhysicsIntegration, SameStepsGiveTheSameResultWhateverTheFrameSplit) {
    // Runs one thrown ball through the given frame times and returns the step count and the final
    // position.
    auto run = [](const std::vector<float>& frames) {
        PhysicsHarness h;
        SceneObject& o = h.world.create("ball");
        o.addComponent<RigidBody>().velocity = {3.f, 5.f, 0.f};
        for (float dt : frames) h.frame(dt);
        return std::pair{h.physics.stepCount(), o.position()};
    };
    const auto a = run(std::vector<float>(60, 1.f / 60.f));
    // Frames of 0.05 seconds do not divide into whole steps, so they alternate between two and
    // three and still add up to 50.
    const auto b = run(std::vector<float>(20, 0.05f));
    const auto c = run(std::vector<float>(50, 0.02f));
    EXPECT_EQ(a.first, 50u);
    EXPECT_EQ(b.first, 50u);
    // Compared exactly. Moving by the frame time instead of the fixed step would give slightly
    // different positions for each split.
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, c);
}

}  // namespace
}  // namespace vollary::testing
