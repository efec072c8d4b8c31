#pragma once
// Keeps the arcade camera on the bird after all per-frame updates: a plain follow at a fixed
// offset and height, or zoom and center-dark modes that change with the light state.
#include "engine/scene/world.h"

namespace vollary {

class FMainCameraFollower : public Component {
public:
    SceneObject* player = nullptr;
    float zPosition = 0;
    float noZoomOffset = 0;
    float lightOffset = 0;
    float darkOffset = 0;
    float lightField = 0;
    float darkField = 0;
    float lerpSmooth = 0;
    bool zoomMode = false;
    bool centerDarkMode = false;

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
