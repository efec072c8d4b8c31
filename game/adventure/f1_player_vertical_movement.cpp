#include "game/adventure/f1_player_vertical_movement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/adventure/f1_player_horizontal_movement.h"
#include "game/flight/play_cheep.h"
#include "game/records/lookup.h"
#include "game/shell/settings_keys.h"

namespace vollary {
namespace {

std::string vectorText(const glm::vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x + 0.f), static_cast<double>(v.y + 0.f), static_cast<double>(v.z + 0.f));
    return buf;
}

glm::quat nlerp(const glm::quat& from, glm::quat to, float t) {
    if (glm::dot(from, to) < 0.f) to = -to;
    return glm::normalize(from * (1.f - t) + to * t);
}

float pitchTarget(float vy, float rotationMultiplier, float verticalAngle, float limitAngle) {
    if (rotationMultiplier == 0) return 0.f;
    const float T = verticalAngle / rotationMultiplier;
    if (vy <= T) return vy * rotationMultiplier;
    return vy * limitAngle / (vy + (limitAngle - verticalAngle) / rotationMultiplier);
}

}  // namespace

void F1PlayerVerticalMovement::onStart() {
    engine().physics().setGravity({0.f, gravity, 0.f});
    IsPithOn = engine().settings().getInt(keys::PitchOn, 1) != 0;
}

bool F1PlayerVerticalMovement::birdFlies() const {
    auto* h = componentNamed<F1PlayerHorizontalMovement>(&object(), "F1PlayerHorizontalMovement");
    return h && h->velocity > 0;
}

void F1PlayerVerticalMovement::pause() {
    if (birdFlies()) pauseFlag = true;
}

bool F1PlayerVerticalMovement::touchInput() const {
    for (const Touch& t : engine().input().touches())
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

void F1PlayerVerticalMovement::onFrame() {
    if (pauseFlag || !birdFlies()) return;
    Engine& e = engine();
    const Input& in = e.input();
    auto* rb = object().getComponent<RigidBody>();
    if (!rb) return;
    const bool flap = in.keyDown(Key::Space) || touchInput() || in.mouseButtonDown(0);
    if (flap) {
        if (rb->velocity.y < maxVerticalVelocity) {
            rb->velocity.y += jumpVelocity;
            if (auto* cheep = componentNamed<PlayCheep>(sideCamera, "PlayCheep")) cheep->PlayRandom();
        }
        // Above the ceiling of the sky a flap only stops the climb, kick or not.
        if (object().position().y > maxAltitude) rb->velocity.y = 0;
    }
    if (!IsPithOn) return;
    if (lookToWhereIGo) {
        auto* h = componentNamed<F1PlayerHorizontalMovement>(&object(), "F1PlayerHorizontalMovement");
        lookAlongFlight(h ? h->velocity : 0.f, rb->velocity.y);
        return;
    }
    const float target = pitchTarget(rb->velocity.y, rotationMultiplier, verticalAngle, limitAngle);
    glm::vec3 a = object().localEulerAngles();
    if (a.z > 185.f) a.z -= 360.f;
    const float t = std::clamp(e.time().deltaTime * angleSmooth, 0.f, 1.f);
    object().setLocalEulerAngles(a + (glm::vec3(0.f, 0.f, target) - a) * t);
}

// The bird faces +x: looking along d is a turn about z by the climb angle, with the world up kept.
void F1PlayerVerticalMovement::lookAlongFlight(float forward, float verticalSpeed) {
    SceneObject* child = object().child(0);
    if (!child) return;
    const glm::vec3 d{forward, verticalSpeed, 0.f};
    const glm::quat target = glm::angleAxis(std::atan2(d.y, d.x), glm::vec3(0.f, 0.f, 1.f));
    const float t = std::clamp(engine().time().deltaTime * angleSmooth * 0.25f, 0.f, 1.f);
    child->setRotation(nlerp(child->rotation(), target, t));
    engine().log().write(vectorText(d) + " " + vectorText(eulerFromQuat(target)));
}

}  // namespace vollary
