/*
 * Sets the physics gravity at the start, then turns flaps into upward speed and, if allowed,
 * vertical speed into tilt.
 */
#include "game/flight/f_player_vertical_movement.h"

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"

namespace vollary {

void FPlayerVerticalMovement::onStart() {
    engine().physics().setGravity({0.f, -9.8f, 0.f});
    readPitchOption();
}

void FPlayerVerticalMovement::onFrame() {
    if (pauseFlag || !flies()) return;
    auto* rb = object().getComponent<RigidBody>();
    if (flapInput(engine().input())) {
        // Added to the current speed: a kick of 5 while falling at 3 leaves the bird rising at 2.
        if (rb) rb->velocity.y += jumpVelocity;
        chirp();
    }
    if (!IsPithOn || lookToWhereIGo) return;
    tiltWithSpeed(rb ? rb->velocity.y : 0.f);
}

}  // namespace vollary
