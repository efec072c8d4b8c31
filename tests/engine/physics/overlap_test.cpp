#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/overlap.h"
#include "physics_harness.h"

namespace vollary::testing {
namespace {

WorldBox axisBox(glm::vec3 c, glm::vec3 half) { return {c, {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}}}; }

TEST(PhysicsOverlap, SphereAgainstSphere) {
    EXPECT_TRUE(overlaps(WorldSphere{{0, 0, 0}, 1.f}, WorldSphere{{2, 0, 0}, 1.f}));  // touching
    EXPECT_FALSE(overlaps(WorldSphere{{0, 0, 0}, 1.f}, WorldSphere{{2.01f, 0, 0}, 1.f}));
    EXPECT_TRUE(overlaps(WorldSphere{{0, 0, 0}, 5.f}, WorldSphere{{1, 1, 1}, 0.1f}));  // inside
}

struct PointCase {
    glm::vec3 point;
    float squaredDistance;
};

class PointToAxisBox : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointToAxisBox, Distance) {
    const WorldBox b = axisBox({1, 2, 3}, {1, 2, 3});
    EXPECT_NEAR(squaredDistance(b, GetParam().point), GetParam().squaredDistance, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Points, PointToAxisBox,
                         ::testing::Values(PointCase{{1, 2, 3}, 0.f},           // centre
                                           PointCase{{1.9f, 3.9f, 5.9f}, 0.f},  // inside near a corner
                                           PointCase{{4, 2, 3}, 4.f},           // off a face
                                           PointCase{{3, 5, 3}, 1.f + 1.f},     // off an edge
                                           PointCase{{3, 5, 7}, 3.f},           // off a corner
                                           PointCase{{-1, -1, -1}, 1.f + 1.f + 1.f}));

TEST(PhysicsOverlap, FlatBoxesKeepTheirThickness) {
    const WorldBox plate = axisBox({0, 0, 0}, {2, 0, 2});
    EXPECT_NEAR(squaredDistance(plate, {0, 3, 0}), 9.f, 1e-5);
    EXPECT_NEAR(squaredDistance(plate, {1, 0, 1}), 0.f, 1e-6);
    const WorldBox point = axisBox({1, 1, 1}, {0, 0, 0});
    EXPECT_NEAR(squaredDistance(point, {1, 1, 3}), 4.f, 1e-5);
    EXPECT_TRUE(overlaps(plate, axisBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f})));
    EXPECT_FALSE(overlaps(plate, axisBox({0, 0.6f, 0}, {0.5f, 0.5f, 0.5f})));
}

// A box under a rotated parent with a non-uniform scale is slanted; the distance must still
// be the true one. Compare with a dense sampling of its surface.
TEST(PhysicsOverlap, SlantedBoxDistanceMatchesSampling) {
    World world;
    SceneObject& parent = world.create("parent");
    parent.setLocalScale({3.f, 1.f, 1.f});
    SceneObject& child = world.create("child", &parent);
    child.setLocalEulerAngles({0.f, 0.f, 30.f});
    auto& box = child.addComponent<BoxCollider>();
    const WorldBox b = worldBox(box);
    ASSERT_GT(std::abs(glm::dot(b.halfAxes[0], b.halfAxes[1])), 0.1f) << "the edges should be slanted";

    auto sampled = [&](glm::vec3 p) {
        float best = 1e30f;
        const int n = 60;
        for (int face = 0; face < 6; ++face) {
            const int axis = face / 2;
            const float fixed = face % 2 ? 1.f : -1.f;
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    float t[3];
                    t[axis] = fixed;
                    t[(axis + 1) % 3] = -1.f + 2.f * float(i) / n;
                    t[(axis + 2) % 3] = -1.f + 2.f * float(j) / n;
                    const glm::vec3 q = b.center + b.halfAxes[0] * t[0] + b.halfAxes[1] * t[1] + b.halfAxes[2] * t[2];
                    best = std::min(best, glm::dot(p - q, p - q));
                }
        }
        return best;
    };
    const glm::vec3 points[] = {
        {2.f, 0.f, 0.f}, {0.f, 1.2f, 0.f}, {-1.7f, 0.9f, 0.3f}, {1.f, -1.f, 1.f}, {0.f, 0.f, 2.f}};
    for (const glm::vec3& p : points) {
        const float exact = squaredDistance(b, p);
        EXPECT_LE(exact, sampled(p) + 1e-5f) << p.x << "," << p.y << "," << p.z;
        EXPECT_NEAR(std::sqrt(exact), std::sqrt(sampled(p)), 0.03f) << p.x << "," << p.y << "," << p.z;
    }
    // Inside: the local position maps into the unit box.
    EXPECT_NEAR(squaredDistance(b, child.transformPoint({0.4f, -0.4f, 0.4f})), 0.f, 1e-10);
}

TEST(PhysicsOverlap, BoxAgainstBoxSeparatedOnlyByAnEdgeAxis) {
    // Two unit cubes stood on an edge, ridges crossed: A's top ridge runs along z, B's bottom
    // ridge along x, B above A by d. They touch at d = sqrt 2, and only the axis across both
    // ridges tells them apart below d = 1.9. The whole pair is turned so that no world axis
    // lines up with it.
    World world;
    SceneObject& a = world.create("a");
    auto& ba = a.addComponent<BoxCollider>();
    SceneObject& b = world.create("b");
    auto& bb = b.addComponent<BoxCollider>();
    const glm::quat turn = quatFromEuler({20.f, 30.f, 10.f});
    a.setRotation(turn * quatFromEuler({0.f, 0.f, 45.f}));
    b.setRotation(turn * quatFromEuler({45.f, 0.f, 0.f}));
    struct Case {
        float d;
        bool overlap;
    };
    for (const Case c :
         {Case{1.30f, true}, Case{1.40f, true}, Case{1.43f, false}, Case{1.5f, false}, Case{1.6f, false}}) {
        b.setPosition(turn * glm::vec3(0.f, c.d, 0.f));
        EXPECT_TRUE(ba.worldBounds().intersects(bb.worldBounds())) << "d = " << c.d;
        EXPECT_EQ(overlaps(worldBox(ba), worldBox(bb)), c.overlap) << "d = " << c.d;
    }
}

TEST(PhysicsOverlap, ColliderBoundsOfRotatedAndScaledObjects) {
    World world;
    SceneObject& o = world.create("o");
    o.setPosition({10.f, 0.f, 0.f});
    o.setLocalEulerAngles({0.f, 0.f, 45.f});
    o.setLocalScale({2.f, 1.f, 1.f});
    o.addComponent<BoxCollider>();
    Bounds b = colliderBounds(o);
    // A 2 x 1 box at 45 degrees: half extents (2 + 1) / 2 / sqrt 2 in x and y.
    const float e = 1.5f / std::sqrt(2.f);
    EXPECT_NEAR(b.min.x, 10.f - e, 1e-5);
    EXPECT_NEAR(b.max.y, e, 1e-5);
    EXPECT_NEAR(b.max.z, 0.5f, 1e-5);
    // A sphere joins, scaled by the largest axis scale.
    auto& s = o.addComponent<SphereCollider>();
    s.center = {0.f, 0.f, 0.f};
    s.radius = 1.f;
    b = colliderBounds(o);
    EXPECT_NEAR(b.max.z, 2.f, 1e-5);
    EXPECT_NEAR(b.max.x, 12.f, 1e-5);
    // Disabled colliders do not count; none at all leaves an empty box at the object.
    s.setEnabled(false);
    EXPECT_NEAR(colliderBounds(o).max.z, 0.5f, 1e-5);
    SceneObject& bare = world.create("bare");
    bare.setPosition({1.f, 2.f, 3.f});
    EXPECT_EQ(colliderBounds(bare).min, glm::vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(colliderBounds(bare).size(), glm::vec3(0.f));
}

}  // namespace
}  // namespace vollary::testing
