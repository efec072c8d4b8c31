#pragma once
// The prototype camera: the arcade camera's three modes (plain follow, zoom, center-dark) at the
// fixed depth -10.
#include "engine/scene/world.h"
#include "game/flight/f_main_camera_follower.h"

namespace vollary {

class MainCameraFollower : public CameraFollower {
public:
    static constexpr float kDepth = -10.f;

    VOLLARY_COMPONENT(MainCameraFollower, player, noZoomOffset, lightOffset, darkOffset, lightField, darkField,
                      lerpSmooth, zoomMode, centerDarkMode)

protected:
    float depth() const override { return kDepth; }
};

// Keeps another object at the horizontal offset from the player it had at start.
class PlayerXFollower : public Component {
public:
    SceneObject* player = nullptr;

    void onStart() override;
    void onFrame() override;

private:
    float xAtStart = 0;

public:
    VOLLARY_COMPONENT(PlayerXFollower, player, xAtStart)
};

}  // namespace vollary
