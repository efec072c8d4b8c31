/*
 * Writes the bird's position and rigid body directly. Freeze and thaw form a pair around the
 * caller's saved velocity; without a rigid body only the position changes happen.
 */
#include "game/bird/bird_body.h"

#include "engine/physics/rigid_body.h"

namespace vollary {

float flyForward(SceneObject& bird, float velocity, float dt) {
    glm::vec3 p = bird.position();
    p.x += velocity * dt;
    bird.setPosition(p);
    return p.x;
}

void freezeBird(SceneObject& bird, glm::vec3& saved) {
    if (auto* rb = bird.getComponent<RigidBody>()) {
        rb->useGravity = false;
        // Saved before the zeroing below; the other order would resume the bird with no speed.
        saved = rb->velocity;
        rb->velocity = glm::vec3(0.f);
    }
}

void thawBird(SceneObject& bird, const glm::vec3& saved) {
    if (auto* rb = bird.getComponent<RigidBody>()) {
        rb->useGravity = true;
        rb->velocity = saved;
    }
}

void nudgeAndStop(SceneObject& bird) {
    auto* rb = bird.getComponent<RigidBody>();
    glm::vec3 p = bird.position();
    p.x += -0.25f;
    // Read before the body is stopped. Rising at 3 from y 5 gives 4.6; falling, level or bodiless
    // gives 5.4.
    const float vy = rb ? rb->velocity.y : 0.f;
    p.y += vy > 0 ? -0.4f : 0.4f;
    bird.setPosition(p);
    if (rb) {
        rb->useGravity = false;
        rb->velocity = glm::vec3(0.f);
    }
}

void placeForRestart(SceneObject& bird) {
    bird.setPosition({0.f, 10.f, bird.position().z});
    if (auto* rb = bird.getComponent<RigidBody>()) rb->useGravity = true;
}

}  // namespace vollary
