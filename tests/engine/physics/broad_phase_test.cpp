/*
 * Checks that the physics finds the right contacts however colliders are moved, resized, scaled or
 * spread out. Most tests stand a kinematic bird in place, change something about another collider,
 * run a step and read the names in the bird's contact log. The log grows by one name when a
 * contact begins, so a second entry proves that the pair separated and met again. The flight tests
 * at the end replay one scripted run with different numbers of distant colliders and demand
 * identical results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics_harness.h"

namespace vollary::testing {
namespace {

using Hits = std::vector<std::string>;

// Makes the bird kinematic so that neither gravity nor velocity moves it. It still counts as a
// body, which a pair needs for contact, since two colliders without bodies do not touch.
SceneObject& standingBird(PhysicsHarness& h, glm::vec3 at = glm::vec3(0.f)) {
    SceneObject& bird = h.bird("Bird", at);
    bird.getComponent<RigidBody>()->isKinematic = true;
    return bird;
}

TEST(PhysicsBroadPhase, MovingAStaticColliderUpdatesItsCells) {
    PhysicsHarness h;
    SceneObject& bird = standingBird(h);
    SceneObject& tube = h.box("Tube", {100.f, 0.f, 0.f});
    h.steps(2);
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
    // The tube has no body and has rested far away for two steps, so this move has to reach the
    // search for pairs or the bird would miss it.
    tube.setPosition({0.2f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
    tube.setPosition({-100.f, 0.f, 0.f});
    h.steps(1);
    EXPECT_FALSE(h.physics.touching(bird, tube));
    tube.setPosition({0.f, -0.3f, 0.f});
    h.steps(1);
    // The second entry shows that the trip to x = -100 really ended the first contact. Had it
    // lingered, the return would add nothing.
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"Tube", "Tube"}));
}

TEST(PhysicsBroadPhase, MovingTheParentMovesTheChildCollider) {
    PhysicsHarness h;
    SceneObject& bird = standingBird(h);
    SceneObject& segment = h.world.create("Segment");
    segment.setPosition({300.f, 0.f, 0.f});
    h.box("Tube", {300.f, 0.f, 0.f}, glm::vec3(1.f), &segment);
    h.steps(1);
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
    // Only the parent is written to. The box was placed at the parent's own position, so it
    // follows to the origin, where the bird is.
    segment.setPosition({0.f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
}

TEST(PhysicsBroadPhase, ReparentingAndScalingUpdateTheCells) {
    PhysicsHarness h;
    SceneObject& bird = standingBird(h);
    SceneObject& near = h.world.create("Near");
    SceneObject& far = h.world.create("Far");
    far.setPosition({500.f, 0.f, 0.f});
    SceneObject& tube = h.box("Tube", {500.f, 0.f, 0.f}, glm::vec3(1.f), &far);
    h.steps(1);
    tube.setParent(&near);  // keeps its local place, now relative to the origin
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});

    // One unit wide, this box spans x 3.5 to 4.5 and misses the bird. Scaled by 8 about its centre
    // it spans 0 to 8 and overlaps the bird's 0.5 radius.
    SceneObject& wide = h.box("Wide", {4.f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird).size(), 1u);
    wide.setLocalScale({8.f, 1.f, 1.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"Tube", "Wide"}));
}

TEST(PhysicsBroadPhase, ResizedRestingColliderIsReadAgainWhenTold) {
    PhysicsHarness h;
    SceneObject& bird = standingBird(h);
    SceneObject& tube = h.box("Tube", {20.f, 0.f, 0.f});
    h.steps(1);
    auto& box = *tube.getComponent<BoxCollider>();
    box.size = {50.f, 1.f, 1.f};
    // The size was written straight into the component while the object stayed at rest, so the
    // physics is told about it. The box now spans x -5 to 45 and covers the bird.
    h.physics.colliderChanged(box);
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
}

TEST(PhysicsBroadPhase, HugeCollidersAndHugeMovers) {
    PhysicsHarness h;
    SceneObject& bird = standingBird(h, {4000.f, 0.f, 0.f});
    // The ground spans x -5000 to 5000 with its top at y = 0, so the bird touches it 4000 units
    // away from its centre.
    h.box("Ground", {0.f, -0.5f, 0.f}, {10000.f, 1.f, 10.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Ground"});

    PhysicsHarness h2;
    SceneObject& giant = standingBird(h2);
    // The reverse case, a huge mover: the rock's near face at 599.5 is within the radius of 1000,
    // and the pebble's at 1199.5 is outside it.
    giant.getComponent<SphereCollider>()->radius = 1000.f;
    h2.box("Rock", {600.f, 0.f, 0.f});
    h2.box("Pebble", {1200.f, 0.f, 0.f});
    h2.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(giant), Hits{"Rock"});
}

// Places on and around cell edges, negative ones included.
class CellEdges : public ::testing::TestWithParam<glm::vec3> {};

TEST_P(CellEdges, TouchesWhereverItIs) {
    PhysicsHarness h;
    const glm::vec3 p = GetParam();
    SceneObject& bird = standingBird(h, p);
    // The bird reaches 0.02 to the right and the box begins at 0.01, so they overlap by just 0.01.
    // Floats near 123456 are about 0.008 apart, which makes the farthest place a test of rounding
    // too.
    bird.getComponent<SphereCollider>()->radius = 0.02f;
    h.box("Tube", p + glm::vec3(0.5f, 0.f, 0.f), {0.98f, 0.1f, 0.1f});  // its left face 0.01 from the bird
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
}

// Apart from the last, these points lie at or just beside multiples of 4 on both sides of zero,
// where truncating toward zero instead of rounding down would pick a different cell.
INSTANTIATE_TEST_SUITE_P(Places, CellEdges,
                         ::testing::Values(glm::vec3(0.f), glm::vec3(-0.001f, 0.f, 0.f), glm::vec3(3.999f, 0.f, 0.f),
                                           glm::vec3(-4.f, -4.f, -4.f), glm::vec3(-3.99f, 7.99f, -0.01f),
                                           glm::vec3(123456.f, -98765.f, 4321.f)));

TEST(PhysicsBroadPhase, BrokenTransformsTouchNothing) {
    PhysicsHarness h;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SceneObject& bird = standingBird(h);
    // A NaN position must neither match anything nor spoil the collider for good: once the tube
    // gets a finite position, it has to be found again.
    SceneObject& tube = h.box("Tube", {nan, 0.f, 0.f});
    h.steps(1);
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
    tube.setPosition({0.f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
    // An infinite position must also end a contact that is already running.
    bird.setPosition({std::numeric_limits<float>::infinity(), 0.f, 0.f});
    h.steps(1);
    EXPECT_FALSE(h.physics.touching(bird, tube));
}

// A short arcade-like flight: the bird falls and flaps past tubes; the trace must not depend
// on how many far-away colliders the level holds.
struct Trace {
    std::vector<std::string> hits;
    std::vector<glm::vec3> positions;
    // Compares the floats exactly, without tolerance, so the smallest drift between two flights
    // fails the test.
    bool operator==(const Trace&) const = default;
};

// Flies the bird for 300 frames of a 60th of a second and returns where it was after each frame
// and what it touched. Far colliders are created before the tubes, so they also shift the creation
// order that the tubes get.
Trace fly(int farColliders) {
    PhysicsHarness h;
    h.physics.setGravity({0.f, -9.8f, 0.f});
    SceneObject& bird = h.bird("Bird", {0.f, 10.f, 0.f});
    auto& rb = *bird.getComponent<RigidBody>();
    rb.useGravity = true;
    for (int i = 0; i < farColliders; ++i) {
        // Segments already passed, far behind, and far below the flight.
        const float x = -50.f - float(i % 1000) * 3.f;
        // For 10000 colliders, the first half stacks up at y 0 to 12 behind the start, and the
        // second half lies at y -205 to -209. Neither comes near the path, which starts at x = 0
        // and moves right.
        const float y = (i < farColliders / 2) ? float(i / 1000) * 3.f : -200.f - float(i / 1000);
        SceneObject& far = h.world.create("Far");
        far.setPosition({x, y, 0.f});
        far.addComponent<BoxCollider>().size = {1.f, 4.f, 1.f};
    }
    // Tubes stand 5 units apart from x = 6. Each is 20 tall, and the centres alternate between y 0
    // and 20, so the even ones cover y -10 to 10 and the odd ones 10 to 30.
    for (int i = 0; i < 8; ++i)
        h.box("Tube" + std::to_string(i), {6.f + 5.f * float(i), float(i % 2) * 20.f, 0.f}, {1.f, 20.f, 1.f});
    Trace t;
    for (int frame = 0; frame < 300; ++frame) {
        // The position is written directly between steps while gravity and flaps act through the
        // velocity, so both ways of moving are mixed. Over 300 frames this adds 20 units.
        bird.setPosition(bird.position() + glm::vec3(4.f / 60.f, 0.f, 0.f));  // forward motion, as game code does
        if (frame % 40 == 0) rb.velocity.y += 5.f;                            // a flap
        h.frame(1.f / 60.f);
        t.positions.push_back(bird.position());
    }
    t.hits = PhysicsHarness::hits(bird);
    // The 9 are the eight tubes and the bird, which shows that the far colliders really are
    // registered.
    EXPECT_EQ(h.physics.colliderCount(), size_t(farColliders) + 9);
    return t;
}

TEST(PhysicsBroadPhase, ManyFarCollidersDoNotChangeTheResult) {
    const Trace few = fly(0);
    const Trace many = fly(10000);
    // Two flights that touched nothing would also compare equal, so the run has to meet something
    // to prove anything.
    EXPECT_FALSE(few.hits.empty()) << "the flight should meet some tubes";
    EXPECT_EQ(few.hits, many.hits);
    EXPECT_TRUE(few == many);
}

TEST(PhysicsBroadPhase, SameInputsSameResults) { EXPECT_TRUE(fly(100) == fly(100)); }

}  // namespace
}  // namespace vollary::testing
