#pragma once
// The arcade bird's flaps and pitch: a key, a click or a new touch adds an upward kick to the
// vertical speed and chirps; with the pitch option on, the bird tilts with its vertical speed.
#include "game/bird/flap_control.h"

namespace vollary {

class FPlayerVerticalMovement : public FlapControl {
public:
    FPlayerVerticalMovement() : FlapControl(kArcadeSiblings) {}

    void onStart() override;
    void onFrame() override;

    VOLLARY_COMPONENT(FPlayerVerticalMovement, jumpVelocity, sideCamera, pauseFlag, rotationMultiplier, angleSmooth,
                      verticalAngle, limitAngle, nextActionTime, lastVerticalInput, lookToWhereIGo, IsPithOn)
};

static_assert(FPlayerVerticalMovement::staticClassName() == kArcadeSiblings.vertical);

}  // namespace vollary
