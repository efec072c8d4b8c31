#include "game/flight/f_player_vertical_movement.h"

#include <algorithm>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/flight/play_cheep.h"
#include "game/records/lookup.h"
#include "game/shell/settings_keys.h"

namespace vollary {

void FPlayerVerticalMovement::onStart() {
    engine().physics().setGravity({0.f, -9.8f, 0.f});
    IsPithOn = engine().settings().getInt(keys::PitchOn, 1) != 0;
}

void FPlayerVerticalMovement::setStartConfig() { pauseFlag = false; }

bool FPlayerVerticalMovement::birdFlies() const {
    auto* h = componentNamed<FPlayerHorizontalMovement>(&object(), "FPlayerHorizontalMovement");
    return h && h->velocity > 0;
}

void FPlayerVerticalMovement::pause() {
    if (birdFlies()) pauseFlag = true;
}

void FPlayerVerticalMovement::resume() { pauseFlag = false; }

bool FPlayerVerticalMovement::touchInput() const {
    for (const Touch& t : engine().input().touches())
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

float FPlayerVerticalMovement::pitchTarget(float vy) const {
    // With no slope every speed asks for level flight.
    if (rotationMultiplier == 0) return 0.f;
    const float T = verticalAngle / rotationMultiplier;
    if (vy <= T) return vy * rotationMultiplier;
    return vy * limitAngle / (vy + (limitAngle - verticalAngle) / rotationMultiplier);
}

void FPlayerVerticalMovement::onFrame() {
    if (pauseFlag || !birdFlies()) return;
    Engine& e = engine();
    const Input& in = e.input();
    auto* rb = object().getComponent<RigidBody>();
    const bool flap = in.keyDown(Key::Space) || touchInput() || in.mouseButtonDown(0);
    if (flap) {
        if (rb) rb->velocity.y += jumpVelocity;
        if (auto* cheep = componentNamed<PlayCheep>(sideCamera, "PlayCheep")) cheep->PlayRandom();
    }
    if (!IsPithOn || lookToWhereIGo) return;
    const float target = pitchTarget(rb ? rb->velocity.y : 0.f);
    glm::vec3 a = object().localEulerAngles();
    if (a.z > 185.f) a.z -= 360.f;
    const float t = std::clamp(e.time().deltaTime * angleSmooth, 0.f, 1.f);
    const glm::vec3 goal{0.f, 0.f, target};
    object().setLocalEulerAngles(a + (goal - a) * t);
}

}  // namespace vollary
