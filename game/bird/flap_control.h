#pragma once
// What every flap control shares: the flap input and the pitch rule as free functions, and a base
// for the two twins with the fields they both declare, the pause rule and setStartConfig.
//
//   class F1PlayerVerticalMovement : public FlapControl {
//   public:
//       F1PlayerVerticalMovement() : FlapControl(kAdventureSiblings) {}
//       void onFrame() override;   // if (!flies()) return; flapInput(...); tiltTowardPitch(...)
//       VOLLARY_COMPONENT(F1PlayerVerticalMovement, jumpVelocity, gravity, sideCamera, ...)
//   };
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "game/shell/pausable.h"
#include "game/shell/siblings.h"

namespace vollary {

// A flap this frame: the flap key or the controller's A went down, or a touch began, or mouse button 0
// went down (once however many).
bool flapInput(const Input& input);

// The pitch angle (degrees) that a vertical speed asks for: linear up to verticalAngle, then
// approaching limitAngle. A slope of 0 asks for level flight at every speed.
float pitchTarget(float verticalSpeed, float rotationMultiplier, float verticalAngle, float limitAngle);

// Turns the bird's own local angles toward (0, 0, target) by frame time x smoothing, clamped to
// [0, 1]; a z above 185 counts as z - 360.
void tiltToward(SceneObject& bird, float target, float deltaTime, float angleSmooth);

class FlapControl : public Component, public Pausable {
public:
    float jumpVelocity = 0;
    SceneObject* sideCamera = nullptr;
    float rotationMultiplier = 0;
    float angleSmooth = 0;
    float verticalAngle = 90;
    float limitAngle = 160;
    bool lookToWhereIGo = false;

    // Clears the pause mark; the forward motion calls it when the run restarts.
    void setStartConfig() { pauseFlag = false; }
    // Only a flying bird is marked paused.
    void pause() override;
    void resume() override { pauseFlag = false; }

    float pitchTarget(float verticalSpeed) const;
    bool pitchOn() const { return IsPithOn; }
    bool paused() const { return pauseFlag; }

protected:
    explicit FlapControl(const FlightSiblings& mode) : mode_(mode) {}

    // The mode's forward motion moves the bird.
    bool flies() const;
    // Reads the pitch option from the stored settings.
    void readPitchOption();
    // Chirps once on the side camera's chirp player.
    void chirp();
    // The pitch rule on the bird's own object.
    void tiltWithSpeed(float verticalSpeed);

    bool pauseFlag = false;
    float nextActionTime = 0;
    float lastVerticalInput = 0;
    bool IsPithOn = false;

private:
    const FlightSiblings& mode_;
};

}  // namespace vollary
