#pragma once
// The pilot's planning, apart from any scene: the bird's vertical flight as the flap controls and
// the physics steps make it, the course ahead as boxes and the gaps between them, and the choice
// to flap now or not. The arcade pilot fills these from its scene; other flights fill them from
// theirs (a level's own gravity, the caps on a flap, upside-down stretches are just other gaps).
#include <limits>
#include <vector>

#include "engine/scene/bounds.h"

namespace vollary::pilot {

// The bird's vertical flight.
struct Bird {
    float gravity = -9.8f;  // units per second², negative pulls down
    bool gravityOn = true;
    float jump = 0;  // added to the vertical speed by a flap
    // Caps of a flap: refused at this vertical speed or faster; above this height a flap input
    // stops the vertical motion instead.
    float maxRiseSpeed = std::numeric_limits<float>::infinity();
    float maxAltitude = std::numeric_limits<float>::infinity();
    float radius = 0.45f;

    // The vertical speed after a flap input at height y.
    float flapped(float y, float vy) const {
        if (vy < maxRiseSpeed) vy += jump;
        if (y > maxAltitude) vy = 0;
        return vy;
    }
    // The highest point of the arc from (y, vy) without further flaps.
    float apex(float y, float vy) const;
};

// The free height between the two parts of an obstacle column.
struct Gap {
    float left = 0, right = 0;  // x extent of the column
    float low = 0, high = 0;
};

// What stands ahead: solid boxes in order of their left edge, and the gaps they leave.
struct Course {
    std::vector<Bounds> boxes;
    std::vector<Gap> gaps;  // in x order

    // Sorts the boxes and finds the gaps: narrow boxes standing at the same x make a column, and
    // its widest free span is the gap.
    void prepare();
    // The gap the bird at x is heading for (the first whose far side it has not passed), or null.
    const Gap* gapAhead(float x, float radius) const;
};

// Where the bird is, and the clocks the frames run on.
struct State {
    float x = 0, y = 0, vy = 0;
    float speed = 0;         // forward, moved directly every frame after the physics steps
    float acceleration = 0;  // of the forward speed
    double accumulator = 0;  // physics time carried into the next frame
};

struct Settings {
    float frameTime = 1.f / 60.f;
    float step = 0.02f;    // the physics step
    float margin = 0.1f;   // kept from every obstacle
    float horizon = 2.2f;  // seconds looked ahead
    int flapInterval = 2;  // frames from one flap to the next (the key goes down, then up)
};

struct Decision {
    bool flap = false;
    int rollouts = 0;  // predictions made for this decision
};

// Flap now or not. A flap is never made that would carry the bird over the gap it aims for.
Decision decide(const Bird& bird, const Course& course, const State& state, const Settings& settings);

}  // namespace vollary::pilot
