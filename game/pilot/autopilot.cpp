#include "game/pilot/autopilot.h"

#include <vector>

#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/adventure/f1_player_vertical_movement.h"
#include "game/bird/flap_control.h"
#include "game/bird/forward_motion.h"
#include "game/shell/siblings.h"

namespace vollary {
namespace {

// Either mode's forward motion on the bird, by the modes' sibling names.
ForwardMotion* forwardMotion(const SceneObject& bird) {
    if (auto* h = sibling<ForwardMotion>(&bird, kArcadeSiblings.horizontal)) return h;
    return sibling<ForwardMotion>(&bird, kAdventureSiblings.horizontal);
}

void collect(SceneObject& o, std::vector<Bounds>& out) {
    for (Collider* c : o.getComponents<Collider>())
        if (!c->isTrigger && c->enabled()) out.push_back(c->worldBounds());
    for (SceneObject* ch : o.children())
        if (ch->activeInHierarchy()) collect(*ch, out);
}

}  // namespace

void Autopilot::onFrame() {
    SceneObject& bird = object();
    auto* h = forwardMotion(bird);
    auto* v = h ? sibling<FlapControl>(&bird, h->mode().vertical) : nullptr;
    auto* rb = bird.getComponent<RigidBody>();
    Engine& e = engine();
    Input& in = e.input();
    if (holding) {
        // Let the key go; the next flap can come the frame after.
        in.releaseKey(in.flapKey());
        holding = false;
        return;
    }
    if (!h || !v || !rb || h->velocity <= 0 || h->paused()) return;

    pilot::Bird b;
    b.gravity = e.physics().gravity().y;
    b.gravityOn = rb->useGravity;
    b.jump = v->jumpVelocity;
    // The adventure flap control refuses a flap at its climb cap and stops the climb above its altitude cap.
    if (auto* capped = dynamic_cast<F1PlayerVerticalMovement*>(v)) {
        b.maxRiseSpeed = capped->maxVerticalVelocity;
        b.maxAltitude = capped->maxAltitude;
    }
    if (auto* s = bird.getComponent<SphereCollider>()) b.radius = s->worldRadius();

    // The segments around the bird and ahead of it; they never move once placed.
    const glm::vec3 p = bird.position();
    const auto& segments = h->segments();
    size_t first = segments.size();
    while (first > 0 && segments[first - 1] && segments[first - 1]->position().x > p.x - 25.f) --first;
    course_.boxes.clear();
    for (size_t i = first; i < segments.size(); ++i)
        if (segments[i] && !segments[i]->destroyed()) collect(*segments[i], course_.boxes);
    course_.prepare();

    pilot::State s;
    s.x = p.x;
    s.y = p.y;
    s.vy = rb->velocity.y;
    s.speed = h->velocity;
    s.acceleration = h->acceleration;
    s.accumulator = e.physics().accumulatedTime();

    pilot::Settings settings;
    settings.frameTime = e.time().deltaTime;
    settings.step = PhysicsWorld::fixedStep();
    settings.margin = safetyMargin;
    settings.horizon = horizon;

    const pilot::Decision d = pilot::decide(b, course_, s, settings);
    rollouts += d.rollouts;
    if (d.flap) {
        in.pressKey(in.flapKey());
        holding = true;
        ++flaps;
    }
}

void enableAutopilot(Engine& engine) {
    SceneObject* bird = engine.world().find("Bird");
    if (!bird || !forwardMotion(*bird)) return;
    if (bird->getComponent<Autopilot>()) return;
    bird->addComponent<Autopilot>();
}

}  // namespace vollary
