// The camera follow and its light-dependent modes.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "game/flight/f_main_camera_follower.h"
#include "game/prototype/light_changer.h"
#include "tests/game/flight/arcade_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {

// One bird and one camera, with offsets chosen to differ from each other, so the resulting x shows
// which mode was used. The engine is declared first and is ready before the constructor body uses
// it.
struct CameraWorld {
    std::unique_ptr<Engine> engine = quietEngine();
    SceneObject* bird = nullptr;
    SceneObject* cam = nullptr;
    SceneObject* lights = nullptr;
    FMainCameraFollower* f = nullptr;
    Camera* camera = nullptr;

    // Without the switch the bird has no LightChanger, which is the case where the light modes
    // have nothing to follow.
    explicit CameraWorld(bool withSwitch) {
        World& w = engine->world();
        bird = &w.create("Bird");
        if (withSwitch) {
            lights = &w.create("SceneLights");
            // The prototype light switch: its lights are on while its scenery lights are active.
            bird->addComponent<LightChanger>().sceneryLights = lights;
        }
        cam = &w.create("Camera");
        camera = &cam->addComponent<Camera>();
        camera->fieldOfView = 60.f;
        f = &cam->addComponent<FMainCameraFollower>();
        f->player = bird;
        f->zPosition = -10.f;
        f->noZoomOffset = 4.f;
        f->lightOffset = 3.f;
        f->darkOffset = 1.f;
        f->lightField = 70.f;
        f->darkField = 50.f;
        f->lerpSmooth = 30.f;  // t = 0.5 per 1/60 s frame
        w.runCreates();
    }
    glm::vec3 at() const { return cam->position(); }
};

}  // namespace

TEST(Camera, StartsAtTheLightOffsetAndJumpsToThePlainFollow) {
    CameraWorld c(false);
    c.bird->setPosition({37.2f, 6.1f, 0.f});
    // Runs the starts without a frame, so the start position can be seen before the first follow
    // step. It is fixed and ignores the bird, although that is already at x 37.2.
    c.engine->world().runStarts();
    EXPECT_EQ(c.at(), glm::vec3(3.f, 2.5f, -10.f));
    c.engine->frame(1.f / 60.f);
    // The plain follow does not glide: 37.2 + 4 is reached in one frame. Its height stays at 2.5
    // whatever the bird's y is.
    EXPECT_NEAR(c.at().x, 41.2f, 1e-4);
    EXPECT_FLOAT_EQ(c.at().y, 2.5f);
    EXPECT_FLOAT_EQ(c.at().z, -10.f);
    EXPECT_FLOAT_EQ(c.camera->fieldOfView, 60.f);
}

TEST(Camera, LightModesWithoutThePrototypeSwitchFlyThePlainFollow) {
    // Each mode is tried alone. Without the switch both fall back to the bird's x plus 4 and leave
    // the field of view at 60.
    for (int mode = 0; mode < 2; ++mode) {
        CameraWorld c(false);
        (mode == 0 ? c.f->zoomMode : c.f->centerDarkMode) = true;
        c.bird->setPosition({10.f, 7.f, 0.f});
        c.engine->frame(1.f / 60.f);
        EXPECT_NEAR(c.at().x, 14.f, 1e-4);
        EXPECT_FLOAT_EQ(c.at().y, 2.5f);
        EXPECT_FLOAT_EQ(c.camera->fieldOfView, 60.f);
    }
}

TEST(Camera, ZoomModeDarkCentresTheBirdVerticallyAndGlides) {
    CameraWorld c(true);
    c.f->zoomMode = true;
    c.f->centerDarkMode = true;  // ignored while zoom mode is on
    // Turning off the scenery lights is enough to make it dark; no key press is needed.
    c.lights->setActive(false);
    c.bird->setPosition({10.f, 7.f, 0.f});
    c.engine->frame(1.f / 60.f);
    // From the start x 3 halfway to 10 + 1.
    EXPECT_NEAR(c.at().x, 7.f, 1e-4);
    EXPECT_FLOAT_EQ(c.at().y, 7.f);
    EXPECT_FLOAT_EQ(c.at().z, -10.f);
    // Halfway from 60 to the dark field of 50.
    EXPECT_NEAR(c.camera->fieldOfView, 55.f, 1e-4);
    c.bird->setPosition({10.f, -2.f, 0.f});
    c.engine->frame(1.f / 60.f);
    // The height is not smoothed: it jumps to the bird's y in the dark and back to 2.5 in the
    // light.
    EXPECT_FLOAT_EQ(c.at().y, -2.f);
    c.lights->setActive(true);
    c.engine->frame(1.f / 60.f);
    EXPECT_FLOAT_EQ(c.at().y, 2.5f);
    // The second dark frame took x from 7 to 9 and the field from 55 to 52.5. In the light the
    // targets are 10 + 3 and 70, and the camera again goes half the way, to 11 and 61.25.
    EXPECT_NEAR(c.at().x, 9.f + (13.f - 9.f) * 0.5f, 1e-4);
    EXPECT_NEAR(c.camera->fieldOfView, 52.5f + (70.f - 52.5f) * 0.5f, 1e-4);
}

TEST(Camera, CenterDarkModeCentresTheBirdHorizontallyInTheDark) {
    CameraWorld c(true);
    c.f->centerDarkMode = true;
    c.lights->setActive(false);
    c.bird->setPosition({10.f, 7.f, 0.f});
    c.engine->frame(1.f / 60.f);
    // In the dark the target is the bird's own x without an offset, so half the way from 3 to 10
    // is 6.5.
    EXPECT_NEAR(c.at().x, 6.5f, 1e-4);
    EXPECT_FLOAT_EQ(c.at().y, 2.5f);
    c.lights->setActive(true);
    c.engine->frame(1.f / 60.f);
    // With the lights on the target becomes 10 + 3, which gives 9.75. This mode does not touch the
    // field of view.
    EXPECT_NEAR(c.at().x, 6.5f + (13.f - 6.5f) * 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(c.camera->fieldOfView, 60.f);
}

TEST(Camera, SmoothingOfZeroFreezesAndAFullStepJumps) {
    {
        CameraWorld c(true);
        c.f->zoomMode = true;
        c.f->lerpSmooth = 0.f;
        c.bird->setPosition({50.f, 7.f, 0.f});
        // With a step of zero the camera keeps its start x of 3 and its field of 60, however many
        // frames pass.
        for (int i = 0; i < 5; ++i) c.engine->frame(1.f / 60.f);
        EXPECT_FLOAT_EQ(c.at().x, 3.f);
        EXPECT_FLOAT_EQ(c.camera->fieldOfView, 60.f);
    }
    {
        CameraWorld c(true);
        c.f->zoomMode = true;
        c.f->lerpSmooth = 60.f;  // t = 1
        c.bird->setPosition({50.f, 7.f, 0.f});
        c.engine->frame(1.f / 60.f);
        // A full step lands on the target at once: 50 + 3, and the light field of 70.
        EXPECT_NEAR(c.at().x, 53.f, 1e-4);
        EXPECT_NEAR(c.camera->fieldOfView, 70.f, 1e-4);
    }
}

TEST(Camera, TheArcadeZoomFollowsThePrototypeSwitchThroughTheSpaceKey) {
    CameraWorld c(true);
    auto* changer = c.bird->getComponent<LightChanger>();
    // Gives the switch its second set of lights, off at first, while the scenery lights are on.
    changer->playerLights = &c.engine->world().create("PlayerLights");
    changer->playerLights->setActive(false);
    c.f->zoomMode = true;
    c.f->lerpSmooth = 60.f;  // full steps
    c.bird->setPosition({10.f, 7.f, 0.f});
    c.engine->frame(1.f / 60.f);
    EXPECT_FLOAT_EQ(c.at().y, 2.5f);
    EXPECT_FLOAT_EQ(c.camera->fieldOfView, 70.f);
    c.engine->input().pressKey(Key::Space);
    c.engine->frame(1.f / 60.f);
    // The camera already shows the dark view in the frame of the key press, so it must read the
    // switch after the switch has handled the key.
    EXPECT_FALSE(changer->isLightsOn());
    EXPECT_FLOAT_EQ(c.at().y, 7.f);
    EXPECT_FLOAT_EQ(c.at().x, 11.f);
    EXPECT_FLOAT_EQ(c.camera->fieldOfView, 50.f);
}
