#pragma once
// The adventure bird's flaps: the world gravity comes from the level, a flap is refused while the
// bird already rises at maxVerticalVelocity or faster, a flap above maxAltitude stops its vertical
// motion, and with lookToWhereIGo the bird's first child looks along its flight instead of the
// bird tilting with its vertical speed.
#include "engine/scene/world.h"
#include "game/shell/pausable.h"

namespace vollary {

class F1PlayerVerticalMovement : public Component, public Pausable {
public:
    float jumpVelocity = 0;
    float gravity = 0;
    SceneObject* sideCamera = nullptr;
    bool lookToWhereIGo = false;
    float maxVerticalVelocity = 30;
    float maxAltitude = 550;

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
    bool IsPithOn = false;

public:
    void setStartConfig() { pauseFlag = false; }
    void pause() override;
    void resume() override { pauseFlag = false; }

    bool pitchOn() const { return IsPithOn; }
    bool paused() const { return pauseFlag; }

    void onStart() override;
    void onFrame() override;

private:
    bool touchInput() const;
    bool birdFlies() const;
    void lookAlongFlight(float forward, float verticalSpeed);

public:
    VOLLARY_COMPONENT(F1PlayerVerticalMovement, jumpVelocity, gravity, sideCamera, lookToWhereIGo, maxVerticalVelocity,
                      maxAltitude, pauseFlag, rotationMultiplier, angleSmooth, verticalAngle, limitAngle, nextActionTime,
                      lastVerticalInput, IsPithOn)
};

}  // namespace vollary
