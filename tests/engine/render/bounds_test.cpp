/*
 * Places boxes in small scenes and compares their world bounds with boxes worked out by hand,
 * within 1e-4. A box goes from its mesh through the local transforms up the parent chain, and
 * `renderedBounds` then joins those of one object's renderers. Bounds are read again after a move,
 * so a stale cached box would fail.
 */
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"

using namespace vollary;

namespace {
void expectBox(const Bounds& b, glm::vec3 min, glm::vec3 max) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.min[i], min[i], 1e-4f) << "min axis " << i;
        EXPECT_NEAR(b.max[i], max[i], 1e-4f) << "max axis " << i;
    }
}
}  // namespace

TEST(MeshRendererBounds, FollowTheTransformChainWithRotationAndScale) {
    World world;
    auto& root = world.create("Segment");
    root.setPosition({10, 0, 0});
    root.setLocalScale({2, 1, 1});
    auto& child = world.create("Floor", &root);
    // The parent's scale also stretches this offset: 10 + 2 * 1 puts the centre at x = 12.
    child.setLocalPosition({1, 0, 0});
    child.setLocalEulerAngles({0, 0, 90});  // the box's x extent now runs along y
    auto& r = child.addComponent<MeshRenderer>(Mesh::box({4, 1, 1}), Material());
    // Root scale 2 along x applies after the child's rotation: the child's 1-wide y side becomes 2 wide.
    expectBox(r.worldBounds(), {11, -2, -0.5f}, {13, 2, 0.5f});
    expectBox(renderedBounds(child), {11, -2, -0.5f}, {13, 2, 0.5f});
    root.setPosition({20, 0, 0});
    expectBox(r.worldBounds(), {21, -2, -0.5f}, {23, 2, 0.5f});
}

TEST(MeshRendererBounds, UnionOfRenderersAndEmptyBoxWithoutOne) {
    World world;
    auto& o = world.create("Two");
    o.setPosition({1, 2, 3});
    // Without a renderer the box shrinks to the object's own position, not to the origin.
    expectBox(renderedBounds(o), {1, 2, 3}, {1, 2, 3});
    o.addComponent<MeshRenderer>(Mesh::box({2, 2, 2}), Material());
    auto& second = o.addComponent<MeshRenderer>();
    expectBox(second.worldBounds(), {1, 2, 3}, {1, 2, 3});  // no mesh yet
    second.setMesh(Mesh::box({6, 1, 1}));
    // The first box spans 0 to 2 in x, the second -2 to 4; in y and z the first is the larger.
    expectBox(renderedBounds(o), {-2, 1, 2}, {4, 3, 4});
}

TEST(MeshRendererBounds, WorkOnTemplatePrototypes) {
    World world;
    ObjectTemplate tpl;
    tpl.name = "Level";
    tpl.position = {5, 0, 0};
    tpl.build = [](SceneObject& root) {
        auto& first = root.world().create("Ground", &root);
        first.setLocalPosition({2, 0, 0});
        first.addComponent<MeshRenderer>(Mesh::box({10, 1, 1}), Material());
    };
    SceneObject& proto = world.prototype(world.addTemplate(tpl));
    ASSERT_TRUE(proto.isPrototype());
    // The template's position counts: 5 + 2 - 10 / 2 = 2. Without it the left edge would be at -3.
    const Bounds b = renderedBounds(*proto.child(0));
    EXPECT_NEAR(b.min.x, 2.f, 1e-4f);
    EXPECT_NEAR(b.size().x, 10.f, 1e-4f);
}
