/*
 * Places the camera once in onStart, then moves it in onAfterFrame, when the bird has already
 * moved for the frame. tuning packs the fields and the subclass's depth into a CameraFollow, so
 * the follow itself is a free function without state. The smoothed modes ease from the camera's
 * current x, which makes its own position the only memory between frames.
 */
#include "game/flight/f_main_camera_follower.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/runtime/engine.h"
#include "game/shell/light_state.h"
#include "game/shell/siblings.h"

namespace vollary {
namespace {
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

glm::vec3 cameraStart(const CameraFollow& f) { return {f.lightOffset, kCameraHeight, -10.f}; }

const LightState* birdLightSwitch(const SceneObject* bird) {
    // Asked through its light state, so this layer does not depend on the prototype.
    return sibling<LightState>(bird, kPrototypeLightSwitch);
}

void followBird(SceneObject& camera, const SceneObject& bird, const LightState* lights, const CameraFollow& f,
                float dt) {
    const glm::vec3 b = bird.position();
    if ((!f.zoomMode && !f.centerDarkMode) || !lights) {
        camera.setPosition({b.x + f.noZoomOffset, kCameraHeight, f.depth});
        return;
    }
    const bool lit = lights->isLightsOn();
    // With lerpSmooth 2 and a 0.05 s frame t is 0.1: a camera at 10 aiming for 14 moves to 10.4.
    // The clamp stops a long frame from carrying it past the target.
    const float t = std::clamp(dt * f.lerpSmooth, 0.f, 1.f);
    const float cx = camera.position().x;
    if (f.zoomMode) {
        const float x = lerp(cx, b.x + (lit ? f.lightOffset : f.darkOffset), t);
        // In the dark the camera centres the bird vertically, at once.
        camera.setPosition({x, lit ? kCameraHeight : b.y, f.depth});
        if (auto* cam = camera.getComponent<Camera>())
            cam->fieldOfView = lerp(cam->fieldOfView, lit ? f.lightField : f.darkField, t);
        return;
    }
    // In the dark the target is the bird's own x; darkOffset and the fields of view play no part
    // in this mode.
    camera.setPosition({lerp(cx, lit ? b.x + f.lightOffset : b.x, t), kCameraHeight, f.depth});
}

CameraFollow CameraFollower::tuning() const {
    return {depth(),   noZoomOffset, lightOffset, darkOffset,    lightField,
            darkField, lerpSmooth,   zoomMode,    centerDarkMode};
}

// The first follow of a player replaces this starting depth with the one from depth().
void CameraFollower::onStart() { object().setPosition(cameraStart(tuning())); }

void CameraFollower::onAfterFrame() {
    if (player) followBird(object(), *player, birdLightSwitch(player), tuning(), engine().time().deltaTime);
}

}  // namespace vollary
