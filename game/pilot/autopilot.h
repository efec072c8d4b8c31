#pragma once
// The built-in pilot: flies the bird of either mode through the gaps by looking at the tube colliders of
// the segments ahead and at the bird's physics, pressing the same key a player would.
#include "engine/scene/world.h"
#include "game/pilot/flight_plan.h"

namespace vollary {

class Autopilot : public Component {
public:
    // Extra distance kept from every obstacle in the pilot's predictions.
    float safetyMargin = 0.1f;
    // How far ahead the pilot predicts, in seconds.
    float horizon = 2.2f;

    void onFrame() override;

private:
    // The space key is down (pressed last frame); it must go up before the next flap.
    bool holding = false;
    int flaps = 0;
    long long rollouts = 0;  // predictions made so far
    pilot::Course course_;   // kept to reuse its storage

public:
    VOLLARY_COMPONENT(Autopilot, safetyMargin, horizon, holding, flaps, rollouts)
};

// Attaches the pilot to the bird of the loaded flight scene, once; does nothing without one.
void enableAutopilot(Engine& engine);

}  // namespace vollary
