#include "game/pilot/flight_plan.h"

#include <algorithm>
#include <cmath>

namespace vollary::pilot {

float Bird::apex(float y, float vy) const {
    if (vy <= 0) return y;
    if (!gravityOn || gravity >= 0) return std::numeric_limits<float>::infinity();
    return y + vy * vy / (2.f * -gravity);
}

void Course::prepare() {
    std::sort(boxes.begin(), boxes.end(), [](const Bounds& a, const Bounds& b) { return a.min.x < b.min.x; });
    gaps.clear();
    std::vector<const Bounds*> narrow;
    for (const Bounds& b : boxes)
        if (b.size().x < 4.f) narrow.push_back(&b);
    std::vector<const Bounds*> column;
    for (size_t i = 0; i < narrow.size();) {
        const float cx = narrow[i]->center().x;
        column.clear();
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

const Gap* Course::gapAhead(float x, float radius) const {
    for (const Gap& g : gaps)
        if (g.right + radius > x) return &g;
    return nullptr;
}

namespace {

// Obstacles within this distance of the bird's x (beyond its radius) are looked at.
constexpr float kReach = 2.f;
// Goals keep this much more than the margin from the gap's edges.
constexpr float kComfort = 0.3f;

// The boxes near a bird that only moves forward: entered as it comes up to them, dropped once behind.
class Window {
public:
    Window(const Course& course, float radius) : boxes_(course.boxes), reach_(radius + kReach), radius_(radius) {}

    // Distance from the bird's surface to the nearest box (negative inside).
    float clearance(float x, float y) {
        while (next_ < boxes_.size() && boxes_[next_].min.x <= x + reach_) {
            if (count_ < kMaxActive) active_[count_++] = next_;
            ++next_;
        }
        float best = 1e18f;
        for (size_t i = 0; i < count_;) {
            const Bounds& b = boxes_[active_[i]];
            if (b.max.x < x - reach_) {
                active_[i] = active_[--count_];
                continue;
            }
            const float dx = std::max({b.min.x - x, 0.f, x - b.max.x});
            const float dy = std::max({b.min.y - y, 0.f, y - b.max.y});
            best = std::min(best, dx * dx + dy * dy);
            ++i;
        }
        return std::sqrt(best) - radius_;
    }

private:
    static constexpr size_t kMaxActive = 64;
    const std::vector<Bounds>& boxes_;
    float reach_, radius_;
    size_t next_ = 0;
    size_t active_[kMaxActive];
    size_t count_ = 0;
};

// How the rest of the horizon is flown after the first frame. Every rule aims at a height in the
// gap ahead: its centre moved by an offset for the gap the bird heads for now and another for
// later gaps. "Arc" flaps while the top of the current arc stays below that height (a quick climb
// that stops in time), "Gentle" only when falling below it, "Never" lets the bird fall.
// "Lead" aims in each gap at the height nearest to the centre of the gap after it, so that a
// climb or a drop to the next gap starts early.
struct Policy {
    enum Kind { Arc, Lead, Gentle, Never } kind = Arc;
    float nearOffset = 0, farOffset = 0;
};

constexpr Policy kFirstChoice{Policy::Arc, 0.f, 0.f};
constexpr Policy kFallbacks[] = {
    {Policy::Lead, 0.f, 0.f},   {Policy::Never, 0.f, 0.f},    {Policy::Arc, -1.4f, 0.f},   {Policy::Arc, -0.7f, 0.f},
    {Policy::Arc, 0.7f, 0.f},   {Policy::Arc, 1.4f, 0.f},     {Policy::Arc, 0.f, -0.7f},   {Policy::Arc, 0.f, 0.7f},
    {Policy::Gentle, 0.f, 0.f}, {Policy::Gentle, -0.7f, 0.f}, {Policy::Gentle, 0.7f, 0.f},
};

class Planner {
public:
    Planner(const Bird& bird, const Course& course, const State& start, const Settings& settings)
        : bird_(bird),
          course_(course),
          start_(start),
          settings_(settings) {
        const Gap* now = course.gapAhead(start.x, bird.radius);
        nearRight_ = now ? now->right : start.x;
        frames_ = std::max(1, static_cast<int>(settings.horizon / std::max(settings.frameTime, 1e-4f)));
    }

    int frames() const { return frames_; }

    // Frames survived within the horizon, with the closest approach as a tie-break; below 0 when
    // the first flap is not allowed.
    float rollout(bool flapFirst, const Policy& policy) const {
        State s = start_;
        Window window(course_, bird_.radius);
        float closest = 1e9f;
        int lastFlap = -settings_.flapInterval;
        for (int f = 0; f < frames_; ++f) {
            float worst = physicsSteps(s, window);
            s.x += s.speed * settings_.frameTime;
            s.speed += s.acceleration * settings_.frameTime;
            worst = std::min(worst, window.clearance(s.x, s.y));
            bool flap = false;
            if (f == 0 && flapFirst) {
                if (!allowed(s)) return -1.f;
                flap = true;
            } else if (f > 0 && f - lastFlap >= settings_.flapInterval) {
                flap = wants(s, policy) && allowed(s);
            }
            if (flap) {
                s.vy = bird_.flapped(s.y, s.vy);
                lastFlap = f;
            }
            closest = std::min(closest, worst);
            if (worst < settings_.margin) return static_cast<float>(f) + std::max(worst, 0.f) * 0.01f;
        }
        return static_cast<float>(frames_) + std::min(closest, 1.5f);
    }

private:
    float physicsSteps(State& s, Window& window) const {
        float worst = 1e9f;
        const double h = settings_.step;
        s.accumulator += settings_.frameTime;
        while (s.accumulator >= h - 1e-6) {
            s.accumulator -= h;
            if (bird_.gravityOn) s.vy += bird_.gravity * static_cast<float>(h);
            s.y += s.vy * static_cast<float>(h);
            worst = std::min(worst, window.clearance(s.x, s.y));
        }
        return worst;
    }

    // The gap a bird at x aims for: the one it heads for, or the last one it passed.
    const Gap* aim(float x) const {
        if (const Gap* g = course_.gapAhead(x, bird_.radius)) return g;
        return course_.gaps.empty() ? nullptr : &course_.gaps.back();
    }

    // A flap must not carry the bird over the gap it aims for.
    bool allowed(const State& s) const {
        const Gap* g = aim(s.x);
        if (!g) return true;
        return bird_.apex(s.y, bird_.flapped(s.y, s.vy)) <= g->high - bird_.radius - settings_.margin;
    }

    float goal(const State& s, const Policy& p) const {
        const Gap* g = aim(s.x);
        if (!g) return start_.y;
        const float lo = g->low + bird_.radius + settings_.margin + kComfort;
        const float hi = g->high - bird_.radius - settings_.margin - kComfort;
        const float centre = (g->low + g->high) * 0.5f;
        if (lo >= hi) return centre;
        if (p.kind == Policy::Lead) {
            const Gap* after = g + 1 < course_.gaps.data() + course_.gaps.size() ? g + 1 : nullptr;
            return after ? std::clamp((after->low + after->high) * 0.5f, lo, hi) : centre;
        }
        return std::clamp(centre + (g->right <= nearRight_ ? p.nearOffset : p.farOffset), lo, hi);
    }

    bool wants(const State& s, const Policy& p) const {
        switch (p.kind) {
            case Policy::Arc:
            case Policy::Lead:
                return bird_.apex(s.y, s.vy) < goal(s, p);
            case Policy::Gentle:
                return s.vy <= 0.f && s.y < goal(s, p);
            case Policy::Never:
                return false;
        }
        return false;
    }

    const Bird& bird_;
    const Course& course_;
    const State& start_;
    const Settings& settings_;
    float nearRight_ = 0;
    int frames_ = 1;
};

}  // namespace

Decision decide(const Bird& bird, const Course& course, const State& state, const Settings& settings) {
    Planner planner(bird, course, state, settings);
    Decision d;
    // The usual way: aim at the centres. Only when it fails within the horizon are other ways tried.
    float wait = planner.rollout(false, kFirstChoice);
    float flap = planner.rollout(true, kFirstChoice);
    d.rollouts = 2;
    const float whole = static_cast<float>(planner.frames());
    if (std::max(wait, flap) < whole) {
        for (const Policy& p : kFallbacks) {
            wait = std::max(wait, planner.rollout(false, p));
            if (flap >= 0) flap = std::max(flap, planner.rollout(true, p));
            d.rollouts += flap >= 0 ? 2 : 1;
            if (std::max(wait, flap) >= whole) break;
        }
    }
    d.flap = flap > wait + 0.01f;
    return d;
}

}  // namespace vollary::pilot
