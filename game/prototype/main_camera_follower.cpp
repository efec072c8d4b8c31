#include "game/prototype/main_camera_follower.h"

#include "engine/runtime/engine.h"
#include "game/flight/f_main_camera_follower.h"

namespace vollary {

namespace {
CameraFollow tuningOf(const MainCameraFollower& c) {
    return {MainCameraFollower::kDepth,
            c.noZoomOffset,
            c.lightOffset,
            c.darkOffset,
            c.lightField,
            c.darkField,
            c.lerpSmooth,
            c.zoomMode,
            c.centerDarkMode};
}
}  // namespace

void MainCameraFollower::onStart() { object().setPosition(cameraStart(tuningOf(*this))); }

void MainCameraFollower::onAfterFrame() {
    if (player) followBird(object(), *player, birdLightSwitch(player), tuningOf(*this), engine().time().deltaTime);
}

void PlayerXFollower::onStart() { xAtStart = object().position().x; }

void PlayerXFollower::onFrame() {
    if (!player) return;
    glm::vec3 p = object().position();
    p.x = player->position().x + xAtStart;
    object().setPosition(p);
}

}  // namespace vollary
