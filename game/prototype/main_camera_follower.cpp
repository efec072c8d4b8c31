/*
 * While a player is set, keeps the object's x at the player's x plus its own starting x.
 */
#include "game/prototype/main_camera_follower.h"

#include "engine/runtime/engine.h"

namespace vollary {

void PlayerXFollower::onStart() { xAtStart = object().position().x; }

void PlayerXFollower::onFrame() {
    if (!player) return;
    glm::vec3 p = object().position();
    p.x = player->position().x + xAtStart;
    object().setPosition(p);
}

}  // namespace vollary
