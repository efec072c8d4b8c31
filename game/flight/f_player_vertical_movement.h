#pragma once
// The arcade bird's flaps and pitch: a key, a click or a new touch adds an upward kick to the
// vertical speed and chirps; with the pitch option on, the bird tilts with its vertical speed.
#include "engine/scene/world.h"
#include "game/shell/pausable.h"

namespace vollary {

class FPlayerVerticalMovement : public Component, public Pausable {
public:
    FPlayerVerticalMovement() = default;

    float jumpVelocity = 0;
    SceneObject* sideCamera = nullptr;

private:
    bool pauseFlag = false;

public:
    float rotationMultiplier = 0;
    float angleSmooth = 0;
    float verticalAngle = 90;
    float limitAngle = 160;

private:
    float nextActionTime = 0;
    float lastVerticalInput = 0;

public:
    bool lookToWhereIGo = false;

private:
    bool IsPithOn = false;

public:
    void setStartConfig();
    void pause() override;
    void resume() override;

    // The pitch angle that a vertical speed asks for.
    float pitchTarget(float verticalSpeed) const;
    bool pitchOn() const { return IsPithOn; }
    bool paused() const { return pauseFlag; }

    void onStart() override;
    void onFrame() override;

private:
    bool touchInput() const;
    bool birdFlies() const;

public:
    VOLLARY_COMPONENT(FPlayerVerticalMovement, jumpVelocity, sideCamera, pauseFlag, rotationMultiplier, angleSmooth,
                      verticalAngle, limitAngle, nextActionTime, lastVerticalInput, lookToWhereIGo, IsPithOn)
};

}  // namespace vollary
