#pragma once
// The prototype camera: the arcade camera's three modes (plain follow, zoom, center-dark) at the
// fixed depth -10.
#include "engine/scene/world.h"

namespace vollary {

class MainCameraFollower : public Component {
public:
    SceneObject* player = nullptr;
    float noZoomOffset = 0;
    float lightOffset = 0;
    float darkOffset = 0;
    float lightField = 0;
    float darkField = 0;
    float lerpSmooth = 0;
    bool zoomMode = false;
    bool centerDarkMode = false;

    static constexpr float kDepth = -10.f;

    void onStart() override;
    void onAfterFrame() override;

    VOLLARY_COMPONENT(MainCameraFollower, player, noZoomOffset, lightOffset, darkOffset, lightField, darkField,
                      lerpSmooth, zoomMode, centerDarkMode)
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
