#include "game/adventure/f1_player_vertical_movement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/physics/physics_world.h"
#include "engine/platform/exact_math.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/adventure/f1_player_horizontal_movement.h"

namespace vollary {
namespace {

std::string vectorText(const glm::vec3& v) {
    char buf[96];
    // Adding 0 turns a negative zero into a plain one.
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x + 0.f), static_cast<double>(v.y + 0.f),
                  static_cast<double>(v.z + 0.f));
    return buf;
}

glm::quat nlerp(const glm::quat& from, glm::quat to, float t) {
    if (glm::dot(from, to) < 0.f) to = -to;
    return glm::normalize(from * (1.f - t) + to * t);
}

}  // namespace

void F1PlayerVerticalMovement::onStart() {
    engine().physics().setGravity({0.f, gravity, 0.f});
    readPitchOption();
}

void F1PlayerVerticalMovement::onFrame() {
    if (pauseFlag || !flies()) return;
    auto* rb = object().getComponent<RigidBody>();
    if (!rb) return;
    if (flapInput(engine().input())) {
        if (rb->velocity.y < maxVerticalVelocity) {
            rb->velocity.y += jumpVelocity;
            chirp();
        }
        // Above the ceiling of the sky a flap only stops the climb, kick or not.
        if (object().position().y > maxAltitude) rb->velocity.y = 0;
    }
    if (!IsPithOn) return;
    if (lookToWhereIGo) {
        auto* h = sibling<F1PlayerHorizontalMovement>(&object());
        lookAlongFlight(h ? h->velocity : 0.f, rb->velocity.y);
        return;
    }
    tiltWithSpeed(rb->velocity.y);
}

// The bird faces +x: looking along d is a turn about z by the climb angle, with the world up kept.
void F1PlayerVerticalMovement::lookAlongFlight(float forward, float verticalSpeed) {
    SceneObject* child = object().child(0);
    if (!child) return;
    const glm::vec3 d{forward, verticalSpeed, 0.f};
    const glm::quat target = turnAbout(exact::atan2(d.y, d.x), glm::vec3(0.f, 0.f, 1.f));
    // A quarter of the pitch rule's pace for the same smoothing.
    const float t = std::clamp(engine().time().deltaTime * angleSmooth * 0.25f, 0.f, 1.f);
    child->setRotation(nlerp(child->rotation(), target, t));
    engine().log().write(vectorText(d) + " " + vectorText(eulerFromQuat(target)));
}

}  // namespace vollary
