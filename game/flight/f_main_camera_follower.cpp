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

void FMainCameraFollower::onStart() { object().setPosition({lightOffset, 2.5f, -10.f}); }

int FMainCameraFollower::lightsOnOrNone() const {
    if (!player) return -1;
    // The prototype light switch is asked through its light state, so this layer does not depend on it.
    auto* changer = sibling<LightState>(player, kPrototypeLightSwitch);
    if (!changer) return -1;
    return changer->isLightsOn() ? 1 : 0;
}

void FMainCameraFollower::plainFollow(const glm::vec3& bird) {
    object().setPosition({bird.x + noZoomOffset, 2.5f, zPosition});
}

void FMainCameraFollower::onAfterFrame() {
    if (!player) return;
    const glm::vec3 bird = player->position();
    if (!zoomMode && !centerDarkMode) return plainFollow(bird);
    const int lights = lightsOnOrNone();
    // Without the prototype light switch on the bird, both light-dependent modes fly the plain follow.
    if (lights < 0) return plainFollow(bird);
    const float t = std::clamp(engine().time().deltaTime * lerpSmooth, 0.f, 1.f);
    const float cx = object().position().x;
    if (zoomMode) {
        float x, y, field;
        if (lights) {
            x = lerp(cx, bird.x + lightOffset, t);
            y = 2.5f;
            field = lightField;
        } else {
            x = lerp(cx, bird.x + darkOffset, t);
            y = bird.y;
            field = darkField;
        }
        object().setPosition({x, y, zPosition});
        if (auto* cam = object().getComponent<Camera>()) cam->fieldOfView = lerp(cam->fieldOfView, field, t);
        return;
    }
    const float x = lights ? lerp(cx, bird.x + lightOffset, t) : lerp(cx, bird.x, t);
    object().setPosition({x, 2.5f, zPosition});
}

}  // namespace vollary
