#include "game/pilot/autopilot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/flight/f_player_vertical_movement.h"
#include "game/shell/siblings.h"

namespace vollary {
namespace {

struct Gap {
    float left = 0, right = 0;  // x extent of the tube pair
    float low = 0, high = 0;    // free height between the tubes
};

// What the pilot knows about the level ahead and the bird's physics.
struct Model {
    std::vector<Bounds> boxes;  // solid colliders near the bird's path, in x order
    std::vector<Gap> gaps;      // in x order
    float radius = 0.45f;
    float margin = 0.1f;
    float gravity = -9.8f;
    float jump = 0;
    float acceleration = 0;
    float dt = 1.f / 60.f;
    bool gravityOn = true;
    float nearRight = 0;  // right edge of the gap the bird is heading for now

    // Distance from the bird's surface to the nearest obstacle (negative when inside).
    float clearance(float x, float y) const {
        float best = 1e9f;
        for (const Bounds& b : boxes) {
            if (b.min.x > x + radius + 2.f) break;
            if (b.max.x < x - radius - 2.f) continue;
            const float dx = std::max({b.min.x - x, 0.f, x - b.max.x});
            const float dy = std::max({b.min.y - y, 0.f, y - b.max.y});
            best = std::min(best, std::sqrt(dx * dx + dy * dy) - radius);
        }
        return best;
    }
    float target(float x) const {
        for (const Gap& g : gaps)
            if (g.right + radius > x) return (g.low + g.high) * 0.5f;
        return gaps.empty() ? 2.5f : (gaps.back().low + gaps.back().high) * 0.5f;
    }
};

struct State {
    float x = 0, y = 0, vy = 0, speed = 0;
    double accumulator = 0;
};

constexpr double kStep = PhysicsWorld::fixedStep();

// One frame ahead as the engine runs it: physics steps, then the forward move, then a flap.
// Returns the smallest clearance met.
float advance(const Model& m, State& s, bool flap) {
    float worst = 1e9f;
    s.accumulator += m.dt;
    while (s.accumulator >= kStep - 1e-6) {
        s.accumulator -= kStep;
        if (m.gravityOn) s.vy += m.gravity * static_cast<float>(kStep);
        s.y += s.vy * static_cast<float>(kStep);
        worst = std::min(worst, m.clearance(s.x, s.y));
    }
    s.x += s.speed * m.dt;
    s.speed += m.acceleration * m.dt;
    worst = std::min(worst, m.clearance(s.x, s.y));
    if (flap) s.vy += m.jump;
    return worst;
}

// A way of flying the rest of the horizon: never flap, flap whenever possible (the steepest climb),
// or hold the bird around a height in each gap ahead: one offset from the centre for the next gap
// and one for the gaps after it. The "arc" rule flaps while the top of the current arc stays below
// that height (a quick climb that stops in time); the "gentle" rule only when falling below it.
struct Policy {
    enum Kind { Never, Always, Arc, Gentle } kind = Never;
    float nearOffset = 0, farOffset = 0;
};

std::vector<Policy> makePolicies() {
    std::vector<Policy> out{{Policy::Never, 0, 0}, {Policy::Always, 0, 0}};
    for (Policy::Kind k : {Policy::Arc, Policy::Gentle})
        for (float n : {-1.4f, -0.7f, 0.f, 0.7f, 1.4f})
            for (float f : {-0.7f, 0.f, 0.7f}) out.push_back({k, n, f});
    return out;
}

const std::vector<Policy>& policies() {
    static const std::vector<Policy> all = makePolicies();
    return all;
}

float goalFor(const Model& m, float x, const Policy& p) {
    for (const Gap& g : m.gaps) {
        if (g.right + m.radius <= x) continue;
        const float lo = g.low + m.radius + 0.3f, hi = g.high - m.radius - 0.3f;
        const float want = (g.low + g.high) * 0.5f + (g.right <= m.nearRight ? p.nearOffset : p.farOffset);
        return lo < hi ? std::clamp(want, lo, hi) : (g.low + g.high) * 0.5f;
    }
    return m.target(x);
}

bool policyFlaps(const Model& m, const State& s, const Policy& p) {
    switch (p.kind) {
        case Policy::Never: return false;
        case Policy::Always: return true;
        case Policy::Arc: {
            const float rise = s.vy > 0 ? s.vy * s.vy / (2.f * std::max(-m.gravity, 0.1f)) : 0.f;
            return s.y + rise < goalFor(m, s.x, p);
        }
        case Policy::Gentle: return s.y < goalFor(m, s.x, p) && s.vy <= 0.f;
    }
    return false;
}

// Frames survived within the horizon, with the closest approach as a tie-break.
float rollout(const Model& m, State s, bool flapFirst, const Policy& policy, int frames) {
    float closest = 1e9f;
    int lastFlap = flapFirst ? 0 : -2;
    for (int f = 0; f < frames; ++f) {
        bool flap = false;
        if (f == 0) {
            flap = flapFirst;
        } else if (f - lastFlap >= 2) {
            flap = policyFlaps(m, s, policy);
        }
        if (flap) lastFlap = f;
        const float c = advance(m, s, flap);
        closest = std::min(closest, c);
        if (c < m.margin) return static_cast<float>(f) + std::max(c, 0.f) * 0.01f;
    }
    return static_cast<float>(frames) + std::min(closest, 1.5f);
}

void collect(SceneObject& o, std::vector<Bounds>& out) {
    for (Collider* c : o.getComponents<Collider>())
        if (!c->isTrigger && c->enabled()) out.push_back(c->worldBounds());
    for (SceneObject* ch : o.children())
        if (ch->activeInHierarchy()) collect(*ch, out);
}

// Tube pairs: narrow boxes standing at the same x; the gap is the widest free span between them.
void findGaps(const std::vector<Bounds>& boxes, std::vector<Gap>& gaps) {
    std::vector<const Bounds*> narrow;
    for (const Bounds& b : boxes)
        if (b.size().x < 4.f) narrow.push_back(&b);
    for (size_t i = 0; i < narrow.size();) {
        const float cx = narrow[i]->center().x;
        std::vector<const Bounds*> column;
        size_t j = i;
        while (j < narrow.size() && std::abs(narrow[j]->center().x - cx) < 0.5f) column.push_back(narrow[j++]);
        i = j;
        std::sort(column.begin(), column.end(), [](const Bounds* a, const Bounds* b) { return a->min.y < b->min.y; });
        Gap g;
        g.left = 1e9f;
        g.right = -1e9f;
        float reach = -1e9f, widest = 0;
        for (const Bounds* b : column) {
            g.left = std::min(g.left, b->min.x);
            g.right = std::max(g.right, b->max.x);
            if (reach > -1e8f && b->min.y - reach > widest) {
                widest = b->min.y - reach;
                g.low = reach;
                g.high = b->min.y;
            }
            reach = std::max(reach, b->max.y);
        }
        if (widest > 0) gaps.push_back(g);
    }
}

}  // namespace

void Autopilot::onFrame() {
    SceneObject& bird = object();
    auto* h = sibling<FPlayerHorizontalMovement>(&bird);
    auto* v = sibling<FPlayerVerticalMovement>(&bird);
    auto* rb = bird.getComponent<RigidBody>();
    Engine& e = engine();
    Input& in = e.input();
    if (holding) {
        // Let the key go; the next flap can come the frame after.
        in.releaseKey(Key::Space);
        holding = false;
        return;
    }
    if (!h || !v || !rb || h->velocity <= 0 || h->paused()) return;

    Model m;
    m.margin = safetyMargin;
    m.gravity = e.physics().gravity().y;
    m.jump = v->jumpVelocity;
    m.acceleration = h->acceleration;
    m.dt = e.time().deltaTime;
    m.gravityOn = rb->useGravity;
    if (auto* s = bird.getComponent<SphereCollider>()) m.radius = s->worldRadius();

    const glm::vec3 p = bird.position();
    const auto& segments = h->segments();
    size_t first = segments.size();
    while (first > 0 && segments[first - 1] && segments[first - 1]->position().x > p.x - 25.f) --first;
    for (size_t i = first; i < segments.size(); ++i)
        if (segments[i] && !segments[i]->destroyed()) collect(*segments[i], m.boxes);
    std::sort(m.boxes.begin(), m.boxes.end(), [](const Bounds& a, const Bounds& b) { return a.min.x < b.min.x; });
    findGaps(m.boxes, m.gaps);
    m.nearRight = p.x;
    for (const Gap& g : m.gaps)
        if (g.right + m.radius > p.x) {
            m.nearRight = g.right;
            break;
        }

    State s;
    s.x = p.x;
    s.y = p.y;
    s.vy = rb->velocity.y;
    s.speed = h->velocity;
    s.accumulator = e.physics().accumulatedTime();
    const int frames = std::max(1, static_cast<int>(horizon / std::max(m.dt, 1e-4f)));

    float bestFlap = -1, bestWait = -1;
    for (const Policy& policy : policies()) {
        bestFlap = std::max(bestFlap, rollout(m, s, true, policy, frames));
        bestWait = std::max(bestWait, rollout(m, s, false, policy, frames));
    }
    if (bestFlap > bestWait + 0.01f) {
        in.pressKey(Key::Space);
        holding = true;
        ++flaps;
    }
}

void enableAutopilot(Engine& engine) {
    SceneObject* bird = engine.world().find("Bird");
    if (!bird || !sibling<FPlayerHorizontalMovement>(bird)) return;
    if (bird->getComponent<Autopilot>()) return;
    bird->addComponent<Autopilot>();
}

}  // namespace vollary
