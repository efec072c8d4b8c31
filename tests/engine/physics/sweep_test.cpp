// Fast bodies: a step tests the whole way a volume went, so thin walls are never flown through.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/physics/overlap.h"
#include "physics_harness.h"

namespace vollary::testing {
namespace {

using Hits = std::vector<std::string>;

// Moves its object by hand every frame, between the physics steps, as the forward motion does.
class Pusher final : public Component {
public:
    glm::vec3 velocity{0.f};
    float frameTime = PhysicsWorld::fixedStep();  // the harness has no engine clock
    void onFrame() override { object().setPosition(object().position() + velocity * frameTime); }
    VOLLARY_COMPONENT(Pusher, velocity, frameTime)
};

enum class Motion { Body, Direct };

struct WallCase {
    float speed;      // units per second
    float direction;  // degrees from +x: 0 from the left, 180 from the right, others slanted
    float dt;         // frame time
    Motion motion;
};

std::string caseName(const ::testing::TestParamInfo<WallCase>& info) {
    const WallCase& c = info.param;
    return std::to_string(static_cast<int>(c.speed)) + "_at_" + std::to_string(static_cast<int>(c.direction)) + "deg_" +
           (c.dt < 0.018f ? "60fps" : "50fps") + (c.motion == Motion::Body ? "_body" : "_direct");
}

class ThinWall : public ::testing::TestWithParam<WallCase> {};

TEST_P(ThinWall, IsTouchedOnceAtAnySpeed) {
    const WallCase& c = GetParam();
    PhysicsHarness h;
    // A wall 0.1 thick standing across the way, four units high and deep.
    SceneObject& wall = h.box("Wall", {0.f, 0.f, 0.f}, {0.1f, 4.f, 4.f});
    const float a = glm::radians(c.direction);
    const glm::vec3 dir{std::cos(a), std::sin(a), 0.f};
    // Start three units before the wall on a line through its middle.
    SceneObject& bird = h.bird("Bird", -3.f * dir, 0.45f);
    if (c.motion == Motion::Body) {
        bird.getComponent<RigidBody>()->velocity = c.speed * dir;
    } else {
        auto& p = bird.addComponent<Pusher>();
        p.velocity = c.speed * dir;
        p.frameTime = c.dt;
    }
    // Until the bird is well beyond the wall, and two frames more so that steps follow the last move.
    for (int i = 0; i < 400 && glm::dot(bird.position(), dir) < 50.f; ++i) h.frame(c.dt);
    h.frame(c.dt);
    h.frame(c.dt);
    ASSERT_GT(glm::dot(bird.position(), dir), 3.f) << "the bird went past the wall";
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Wall"});
    EXPECT_EQ(PhysicsHarness::hits(wall), Hits{"Bird"});
}

std::vector<WallCase> wallCases() {
    std::vector<WallCase> out;
    for (float speed : {50.f, 500.f, 5000.f})
        for (float direction : {0.f, 180.f, 30.f, 210.f})
            for (float dt : {1.f / 60.f, 1.f / 50.f})
                for (Motion m : {Motion::Body, Motion::Direct}) out.push_back({speed, direction, dt, m});
    return out;
}

INSTANTIATE_TEST_SUITE_P(PhysicsSweep, ThinWall, ::testing::ValuesIn(wallCases()), caseName);

TEST(PhysicsSweep, TheSeedOneClimbThroughTheCeiling) {
    // The arcade run of seed 1 at frame 9,498: the bird climbs at 109.66 units per second, so one
    // step moves it 2.19 units, more than the ceiling's thickness and its own diameter together
    // (1 + 0.9). Its step ends before and after the ceiling both miss the ceiling's box.
    PhysicsHarness h;
    h.box("Ceiling", {1352.f, 40.5f, 0.f}, {10.f, 1.f, 8.f});
    SceneObject& bird = h.bird("Bird", {1355.3964f, 39.4231f, 0.f}, 0.45f);
    bird.getComponent<RigidBody>()->velocity = {0.f, 109.66f, 0.f};
    bird.addComponent<Pusher>().velocity = {12.12f, 0.f, 0.f};
    h.steps(1);
    EXPECT_GT(bird.position().y - 0.45f, 41.f) << "the step ends above the ceiling";
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Ceiling"});
}

TEST(PhysicsSweep, OneStepThroughTwoWallsTouchesBothInCreationOrder) {
    PhysicsHarness h;
    h.box("Far", {6.f, 0.f, 0.f}, {0.1f, 4.f, 4.f});
    h.box("Near", {3.f, 0.f, 0.f}, {0.1f, 4.f, 4.f});
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f}, 0.45f);
    bird.getComponent<RigidBody>()->velocity = {500.f, 0.f, 0.f};  // ten units in one step
    h.steps(3);
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"Far", "Near"}));
}

// A way that passes a corner at `distance` from it, with both step ends far away.
struct GrazeCase {
    const char* name;
    glm::vec3 outward;  // from the corner, away from the box
    glm::vec3 along;    // the way, square to `outward`
    float distance;
    bool touches;
};

class CornerGraze : public ::testing::TestWithParam<GrazeCase> {};

TEST_P(CornerGraze, TouchesOnlyWhenTheWayComesWithinTheRadius) {
    const GrazeCase& c = GetParam();
    PhysicsHarness h;
    h.box("Block", {0.f, 0.f, 0.f});
    const glm::vec3 corner = 0.5f * glm::sign(c.outward);
    const glm::vec3 closest = corner + glm::normalize(c.outward) * c.distance;
    const glm::vec3 along = glm::normalize(c.along);
    SceneObject& bird = h.bird("Bird", closest - 5.f * along, 0.5f);
    bird.getComponent<RigidBody>()->velocity = along * 500.f;  // ten units: one step from -5 to +5
    h.steps(1);
    EXPECT_NEAR(glm::distance(bird.position(), closest + 5.f * along), 0.f, 1e-3f);
    EXPECT_EQ(PhysicsHarness::hits(bird), c.touches ? Hits{"Block"} : Hits{}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(PhysicsSweep, CornerGraze,
                         ::testing::Values(GrazeCase{"edge_inside", {1, 1, 0}, {1, -1, 0}, 0.45f, true},
                                           GrazeCase{"edge_outside", {1, 1, 0}, {1, -1, 0}, 0.55f, false},
                                           GrazeCase{"vertex_inside", {1, 1, 1}, {1, -1, 0}, 0.45f, true},
                                           GrazeCase{"vertex_outside", {1, 1, 1}, {1, -1, 0}, 0.55f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsSweep, EveryPairOfVolumesIsSwept) {
    // A sphere through a small sphere, a box through a thin wall and a box through a small sphere,
    // all at 100 units a step.
    PhysicsHarness h;
    SceneObject& orb = h.world.create("Orb");
    orb.setPosition({4.f, 0.f, 0.f});
    orb.addComponent<SphereCollider>().radius = 0.1f;
    orb.addComponent<ContactLog>();
    SceneObject& wall = h.box("Wall", {4.f, 10.f, 0.f}, {0.1f, 4.f, 4.f});
    SceneObject& ball = h.bird("Ball", {0.f, 0.f, 0.f}, 0.45f);
    ball.getComponent<RigidBody>()->velocity = {5000.f, 0.f, 0.f};
    SceneObject& crate = h.box("Crate", {0.f, 10.f, 0.f}, glm::vec3(0.5f));
    crate.addComponent<RigidBody>().velocity = {5000.f, 0.f, 0.f};
    crate.getComponent<RigidBody>()->useGravity = false;
    SceneObject& dot = h.world.create("Dot");
    dot.setPosition({4.f, 20.f, 0.f});
    dot.addComponent<SphereCollider>().radius = 0.05f;
    SceneObject& block = h.box("Block", {0.f, 20.f, 0.f}, glm::vec3(0.5f));
    block.addComponent<RigidBody>().velocity = {5000.f, 0.f, 0.f};
    block.getComponent<RigidBody>()->useGravity = false;
    h.steps(2);
    EXPECT_EQ(PhysicsHarness::hits(ball), Hits{"Orb"});
    EXPECT_EQ(PhysicsHarness::hits(orb), Hits{"Ball"});
    EXPECT_EQ(PhysicsHarness::hits(crate), Hits{"Wall"});
    EXPECT_EQ(PhysicsHarness::hits(wall), Hits{"Crate"});
    EXPECT_EQ(PhysicsHarness::hits(block), Hits{"Dot"});
}

TEST(PhysicsSweep, ABodyThatRejoinsStartsWhereItStands) {
    // Switched off, moved across a wall and switched on again: no way was flown.
    PhysicsHarness h;
    h.box("Wall", {2.f, 0.f, 0.f}, {0.1f, 4.f, 4.f});
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f}, 0.45f);
    h.steps(1);
    bird.setActive(false);
    h.steps(1);
    bird.setPosition({4.f, 0.f, 0.f});
    bird.setActive(true);
    h.steps(2);
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
}

// The swept tests themselves, on exact numbers.
TEST(PhysicsSweep, SweptOverlapTests) {
    const WorldBox unit{};  // the unit box at the origin
    const WorldSphere at5{{5.f, 0.f, 0.f}, 0.5f};
    // Went from x = -5 to 5 through the box; ends far on both sides.
    EXPECT_TRUE(overlapsSwept(at5, {10.f, 0.f, 0.f}, unit));
    EXPECT_FALSE(overlaps(at5, unit));
    // Came from x = 4: never near.
    EXPECT_FALSE(overlapsSwept(at5, {1.f, 0.f, 0.f}, unit));
    // Just touching the face at the start of the way.
    EXPECT_TRUE(overlapsSwept(at5, {4.f, 0.f, 0.f}, unit));
    EXPECT_FALSE(overlapsSwept(at5, {3.99f, 0.f, 0.f}, unit));
    // Passing above the box: 0.5 + 0.5 is touching, a hair more is not.
    EXPECT_TRUE(overlapsSwept(WorldSphere{{5.f, 1.f, 0.f}, 0.5f}, {10.f, 0.f, 0.f}, unit));
    EXPECT_FALSE(overlapsSwept(WorldSphere{{5.f, 1.001f, 0.f}, 0.5f}, {10.f, 0.f, 0.f}, unit));
    // The box moving instead of the sphere.
    WorldBox moved = unit;
    moved.center = {5.f, 0.f, 0.f};
    EXPECT_TRUE(overlapsSwept(moved, {10.f, 0.f, 0.f}, WorldSphere{{0.f, 0.9f, 0.f}, 0.5f}));
    EXPECT_FALSE(overlapsSwept(moved, {10.f, 0.f, 0.f}, WorldSphere{{0.f, 1.01f, 0.f}, 0.5f}));
    EXPECT_TRUE(overlapsSwept(moved, {10.f, 0.f, 0.f}, unit));
    WorldBox above = unit;
    above.center = {0.f, 1.01f, 0.f};
    EXPECT_FALSE(overlapsSwept(moved, {10.f, 0.f, 0.f}, above));
    // Spheres.
    EXPECT_TRUE(overlapsSwept(at5, {10.f, 0.f, 0.f}, WorldSphere{{0.f, 0.9f, 0.f}, 0.4f}));
    EXPECT_FALSE(overlapsSwept(at5, {10.f, 0.f, 0.f}, WorldSphere{{0.f, 0.91f, 0.f}, 0.4f}));
}

}  // namespace
}  // namespace vollary::testing
