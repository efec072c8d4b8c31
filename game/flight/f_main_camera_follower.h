#pragma once
// Keeps the arcade camera on the bird after all per-frame updates: a plain follow at a fixed
// offset and height, or zoom and center-dark modes that change with the light state.
#include "engine/scene/world.h"

namespace vollary {

class FMainCameraFollower : public Component {
public:
    SceneObject* player = nullptr;  // the bird
    // Depth in every mode; ahead of the bird in the plain follow, with the lights on (also the
    // start) and off; fields of view with the lights on and off; smoothing per second.
    float zPosition = 0, noZoomOffset = 0, lightOffset = 0, darkOffset = 0;
    float lightField = 0, darkField = 0, lerpSmooth = 0;
    // The zoom mode wins over the center-dark mode; with neither, the plain follow.
    bool zoomMode = false, centerDarkMode = false;

    void onStart() override;
    void onAfterFrame() override;

private:
    // The light state of the bird's light switch; none when the bird carries no such switch.
    int lightsOnOrNone() const;
    void plainFollow(const glm::vec3& bird);

public:
    VOLLARY_COMPONENT(FMainCameraFollower, player, zPosition, noZoomOffset, lightOffset, darkOffset, lightField,
                      darkField, lerpSmooth, zoomMode, centerDarkMode)
};

}  // namespace vollary
