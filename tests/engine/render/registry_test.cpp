/*
 * Checks that the render registry finds the renderers inside a camera's view and keeps up as the
 * world changes. Tests change objects in the world and then ask for the visible set; the registry
 * is never told of a change directly. The result is compared by object name. The last test reads
 * the registry's counters to see that the work per query depends on what is near the view, not on
 * the size of the world.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"
#include "engine/scene/world.h"

using namespace vollary;

namespace {
struct Scene {
    // Declared before the registry, which refers to it: members are built in this order and
    // destroyed in reverse.
    World world;
    RenderRegistry registry{world, 8.f};
    Camera* camera = nullptr;
    Scene() {
        auto& cam = world.create("Cam");
        cam.setPosition({0, 0, -10});
        camera = &cam.addComponent<Camera>();
        // From z = -10 the view ends at z = 50.
        camera->farClip = 60;
    }
    MeshRenderer& box(const char* name, glm::vec3 at) {
        auto& o = world.create(name);
        o.setPosition(at);
        return o.addComponent<MeshRenderer>(Mesh::box(), Material());
    }
    std::vector<std::string> visible() {
        std::vector<MeshRenderer*> out;
        // The frustum is made anew from the camera on each call, so a moved camera or a changed
        // far plane counts at once.
        registry.collectVisible(Frustum::fromViewProjection(camera->projectionMatrix(1.f) * camera->viewMatrix()), out);
        std::vector<std::string> names;
        for (auto* r : out) names.push_back(r->object().name());
        // Sorted, so that tests do not depend on the order in which the registry finds things.
        std::sort(names.begin(), names.end());
        return names;
    }
};
using Names = std::vector<std::string>;
}  // namespace

TEST(RenderRegistry, DrawsOnlyWhatTheFrustumSees) {
    Scene s;
    // At z = 0 the view reaches 5.77 to each side. The others fail for one reason each: behind the
    // camera, 210 away with a far plane at 60, and 100 to the side.
    s.box("Front", {0, 0, 0});
    s.box("Behind", {0, 0, -20});
    s.box("FarAway", {0, 0, 200});
    s.box("Aside", {100, 0, 0});
    EXPECT_EQ(s.visible(), Names({"Front"}));
}

TEST(RenderRegistry, FollowsMovesActivationAndDestruction) {
    Scene s;
    auto& r = s.box("Mover", {100, 0, 0});
    EXPECT_EQ(s.visible(), Names{});
    r.object().setPosition({1, 0, 5});
    EXPECT_EQ(s.visible(), Names({"Mover"}));
    r.object().setActive(false);
    EXPECT_EQ(s.visible(), Names{});
    r.object().setActive(true);
    r.setEnabled(false);
    EXPECT_EQ(s.visible(), Names{});
    r.setEnabled(true);
    r.object().destroy();
    // `destroy` only marks the object; the flush removes it. After this line `r` refers to a
    // component that is gone and must not be used.
    s.world.flushDestroyed();
    EXPECT_EQ(s.visible(), Names{});
    EXPECT_EQ(s.registry.rendererCount(), 0u);
}

TEST(RenderRegistry, ChildrenMoveWithTheirParentAndMeshSwapsRefile) {
    Scene s;
    auto& parent = s.world.create("Segment");
    parent.setPosition({500, 0, 0});
    auto& child = s.world.create("Piece", &parent);
    auto& r = child.addComponent<MeshRenderer>(Mesh::box(), Material());
    EXPECT_EQ(s.visible(), Names{});
    // Only the parent is moved, so the registry has to notice a change that comes down the
    // hierarchy.
    parent.setPosition({0, 0, 0});
    EXPECT_EQ(s.visible(), Names({"Piece"}));
    // A mesh assigned directly, growing the box into view from outside.
    parent.setPosition({-30, 0, 0});
    EXPECT_EQ(s.visible(), Names{});
    // The box now spans x from -70 to 10 and crosses the view, though its object has not moved.
    r.setMesh(Mesh::box({80, 1, 1}));
    EXPECT_EQ(s.visible(), Names({"Piece"}));
}

TEST(RenderRegistry, LargeRenderersAndPrototypesAndExistingObjects) {
    World world;
    auto& ground = world.create("Ground");
    ground.addComponent<MeshRenderer>(Mesh::plane({2000, 2000}), Material());
    ObjectTemplate tpl{"Proto", {}, {1, 0, 0, 0}, {1, 1, 1}, [](SceneObject& root) {
                           root.addComponent<MeshRenderer>(Mesh::box(), Material());
                       }};
    // The prototype lives in the world with a renderer of its own, yet it must be neither drawn
    // nor counted.
    world.prototype(world.addTemplate(tpl));
    world.create("Sun").addComponent<Light>();
    RenderRegistry registry(world, 8.f);  // made after the objects: picks up what is there
    // Made after the registry, unlike the ground and the sun, so `mainCamera` also has to find
    // later arrivals.
    auto& cam = world.create("Cam");
    cam.setPosition({0, 5, -10});
    auto& camera = cam.addComponent<Camera>();
    std::vector<MeshRenderer*> out;
    registry.collectVisible(Frustum::fromViewProjection(camera.projectionMatrix(1) * camera.viewMatrix()), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->object().name(), "Ground");
    EXPECT_EQ(registry.rendererCount(), 1u);
    std::vector<Light*> lights;
    registry.activeLights(lights);
    EXPECT_EQ(lights.size(), 1u);
    EXPECT_EQ(registry.mainCamera(), &camera);
}

TEST(RenderRegistry, CostStaysFlatAsTheLevelGrows) {
    Scene s;
    s.camera->farClip = 80;
    auto addSegments = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            auto& seg = s.world.create("Seg");
            seg.setPosition({static_cast<float>(i) * 10.f, 0, 0});
            for (int k = 0; k < 3; ++k) {
                auto& b = s.world.create("Box", &seg);
                b.setLocalPosition({static_cast<float>(k) * 3.f, 0, 0});
                b.addComponent<MeshRenderer>(Mesh::box(), Material());
            }
        }
    };
    // 1000 segments already reach far past the view; ten times as many must not cost more per frame.
    addSegments(0, 1000);
    // The camera stands at the last segment both times, 999 * 10 = 9990 and 3999 * 10 = 39990, so
    // the same boxes are in view and the counters can be compared.
    s.camera->object().setPosition({9990, 0, -10});
    s.visible();
    // Asked twice, so that the counters come from a query with no newly added or moved objects
    // before it.
    s.visible();
    const auto small = s.registry.lastStats();
    addSegments(1000, 4000);
    s.camera->object().setPosition({39990, 0, -10});
    s.visible();
    s.visible();
    const auto big = s.registry.lastStats();
    // Without this, two empty views would pass as equal.
    EXPECT_GT(small.visible, 0u);
    EXPECT_EQ(big.visible, small.visible);
    EXPECT_LE(big.candidates, small.candidates + 8);
    EXPECT_LE(big.cellsVisited, small.cellsVisited + 8);
}
