#pragma once
// Keeps the arcade camera on the bird after all per-frame updates: a plain follow at a fixed
// offset and height, or zoom and center-dark modes that change with the light state.
#include "engine/scene/world.h"

namespace vollary {

class LightState;

// The tunables of a camera follow, shared by the arcade camera and the prototype's twin.
struct CameraFollow {
    float depth = 0;  // the camera's z in every mode
    float noZoomOffset = 0, lightOffset = 0, darkOffset = 0;
    float lightField = 0, darkField = 0;
    float lerpSmooth = 0;
    bool zoomMode = false, centerDarkMode = false;
};

// The camera's height when it does not follow the bird's.
inline constexpr float kCameraHeight = 2.5f;
// Where the camera starts: the light offset, at its height, at depth -10.
glm::vec3 cameraStart(const CameraFollow& f);
// One frame of the follow of `bird` by `camera` (an object with a Camera). The light-dependent modes
// ask `lights`, the bird's light switch; without one they fly the plain follow.
void followBird(SceneObject& camera, const SceneObject& bird, const LightState* lights, const CameraFollow& f,
                float dt);
// The light switch the camera's light modes ask: the prototype's, on the bird.
const LightState* birdLightSwitch(const SceneObject* bird);

// What the arcade camera and the prototype's twin share: the bird, the tunables besides the depth,
// the start place and the follow after all per-frame updates. A twin names its depth.
class CameraFollower : public Component {
public:
    SceneObject* player = nullptr;  // the bird
    // Ahead of the bird in the plain follow, with the lights on (also the start) and off; fields of
    // view with the lights on and off; smoothing per second.
    float noZoomOffset = 0, lightOffset = 0, darkOffset = 0;
    float lightField = 0, darkField = 0, lerpSmooth = 0;
    // The zoom mode wins over the center-dark mode; with neither, the plain follow.
    bool zoomMode = false, centerDarkMode = false;

    void onStart() override;
    void onAfterFrame() override;

protected:
    virtual float depth() const = 0;

private:
    CameraFollow tuning() const;
};

class FMainCameraFollower : public CameraFollower {
public:
    float zPosition = 0;  // the depth in every mode

    VOLLARY_COMPONENT(FMainCameraFollower, player, zPosition, noZoomOffset, lightOffset, darkOffset, lightField,
                      darkField, lerpSmooth, zoomMode, centerDarkMode)

protected:
    float depth() const override { return zPosition; }
};

}  // namespace vollary
