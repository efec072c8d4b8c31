#include "game/prototype/main_camera_follower.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/runtime/engine.h"
#include "game/prototype/light_changer.h"
#include "game/records/lookup.h"

namespace vollary {
namespace {
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

void MainCameraFollower::onStart() { object().setPosition({lightOffset, 2.5f, kDepth}); }

void MainCameraFollower::onAfterFrame() {
    if (!player) return;
    const glm::vec3 bird = player->position();
    auto* lights = componentNamed<LightChanger>(player, "LightChanger");
    if ((!zoomMode && !centerDarkMode) || !lights) {
        object().setPosition({bird.x + noZoomOffset, 2.5f, kDepth});
        return;
    }
    const bool lit = lights->isLightsOn();
    const float t = std::clamp(engine().time().deltaTime * lerpSmooth, 0.f, 1.f);
    const float cx = object().position().x;
    if (zoomMode) {
        const float x = lerp(cx, bird.x + (lit ? lightOffset : darkOffset), t);
        object().setPosition({x, lit ? 2.5f : bird.y, kDepth});
        if (auto* cam = object().getComponent<Camera>()) cam->fieldOfView = lerp(cam->fieldOfView, lit ? lightField : darkField, t);
        return;
    }
    object().setPosition({lerp(cx, lit ? bird.x + lightOffset : bird.x, t), 2.5f, kDepth});
}

void PlayerXFollower::onStart() { xAtStart = object().position().x; }

void PlayerXFollower::onFrame() {
    if (!player) return;
    glm::vec3 p = object().position();
    p.x = player->position().x + xAtStart;
    object().setPosition(p);
}

}  // namespace vollary
