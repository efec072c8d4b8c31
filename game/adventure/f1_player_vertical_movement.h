#pragma once
// The adventure bird's flaps: the world gravity comes from the level, a flap is refused while the
// bird already rises at maxVerticalVelocity or faster, a flap above maxAltitude stops its vertical
// motion, and with lookToWhereIGo the bird's first child looks along its flight instead of the
// bird tilting with its vertical speed. The flap input and the pitch rule are FlapControl's.
#include "game/bird/flap_control.h"

namespace vollary {

class F1PlayerVerticalMovement : public FlapControl {
public:
    F1PlayerVerticalMovement() : FlapControl(kAdventureSiblings) {}

    float gravity = 0;
    float maxVerticalVelocity = 30;
    float maxAltitude = 550;

    void onStart() override;
    void onFrame() override;

private:
    void lookAlongFlight(float forward, float verticalSpeed);

public:
    VOLLARY_COMPONENT(F1PlayerVerticalMovement, jumpVelocity, gravity, sideCamera, lookToWhereIGo, maxVerticalVelocity,
                      maxAltitude, pauseFlag, rotationMultiplier, angleSmooth, verticalAngle, limitAngle,
                      nextActionTime, lastVerticalInput, IsPithOn)
};

static_assert(F1PlayerVerticalMovement::staticClassName() == kAdventureSiblings.vertical);

}  // namespace vollary
