/*
 * Checks which camera a world reports and how its matrices map world points to the screen. The
 * dump and `findMain` are asked again as cameras are added and switched off. The projection is
 * checked through clip space points divided by w.
 */
#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include "engine/render/camera.h"
#include "engine/render/render_dump.h"
#include "engine/scene/world.h"

using namespace vollary;

TEST(Camera, DumpReportsTheMainCamera) {
    World world;
    EXPECT_TRUE(cameraDump(world).is_null());
    auto& side = world.create("Side");
    side.addComponent<Camera>().main = false;
    auto& cam = world.create("Main Camera");
    cam.setPosition({4, 2.5f, -10});
    cam.addComponent<Camera>().fieldOfView = 45;
    const auto j = cameraDump(world);
    EXPECT_EQ(j["position"], Json::array({4.0, 2.5, -10.0}));
    EXPECT_EQ(j["euler"], Json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(j["fieldOfView"], 45.0);
    // With the main camera inactive, the search falls back to an active one whose `main` is false.
    cam.setActive(false);
    EXPECT_EQ(Camera::findMain(world), side.getComponent<Camera>());
}

TEST(Camera, LooksAlongPlusZWithPlusXToTheRight) {
    World world;
    auto& o = world.create("Cam");
    o.setPosition({0, 0, -10});
    auto& cam = o.addComponent<Camera>();
    const glm::mat4 vp = cam.projectionMatrix(16.f / 9.f) * cam.viewMatrix();
    auto ndc = [&](glm::vec3 p) {
        glm::vec4 c = vp * glm::vec4(p, 1);
        return glm::vec3(c) / c.w;
    };
    EXPECT_NEAR(ndc({0, 0, 0}).x, 0.f, 1e-5f);
    EXPECT_GT(ndc({1, 0, 0}).x, 0.f);                        // right on screen
    EXPECT_GT(ndc({0, 1, 0}).y, 0.f);                        // up on screen
    EXPECT_LT(ndc({0, 0, 0}).z, ndc({0, 0, 50}).z);          // farther is deeper
    // The plane z = 0 is 10 in front of the camera, so the top edge of the view is at tan(30) * 10
    // = 5.77. This holds only while the default field of view is 60.
    const float half = std::tan(glm::radians(30.f)) * 10.f;  // 60 degrees vertical
    EXPECT_NEAR(ndc({0, half, 0}).y, 1.f, 1e-4f);
}
