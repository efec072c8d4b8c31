#pragma once
// The prototype's vertical mechanic: the bird sits on whole-numbered energy levels (its height is
// its level), steps with the arrow keys, and every fluctuationPeriod may jump a level at random
// while the dark light is off. The dark light's colour shows the level.
#include <functional>

#include "engine/platform/colour.h"
#include "engine/scene/world.h"

namespace vollary {

class PlayerVerticalMovement : public Component {
public:
    // The level and its range.
    int energy = 0, energyMax = 0, energyMin = 0;
    // A draw at or above the high limit jumps a level up, at or below the low limit one down.
    float randomHighLimit = 0, randomLowLimit = 0;
    SceneObject* darkLight = nullptr;
    float fluctuationPeriod = 0.5f;
    SceneObject* topSphere = nullptr;
    SceneObject* bottonSphere = nullptr;
    // The glide toward the level per second: every frame, and the extra step of a random jump.
    float smooth = 5, quantumSmooth = 0.1f;

    void deactivateSpheres();
    // newColor with its hue replaced by the level's share of 264 degrees.
    Colour setNewColor() const;
    // The uniform draw in [0, 1] of the random jump; the engine's random numbers unless replaced.
    void setRandomSource(std::function<float()> source) { randomSource = std::move(source); }

    void onStart() override;
    void onFrame() override;

private:
    float draw();
    void glideBy(float fraction);

    float nextActionTime = 0;
    Colour newColor{0.f, 0.f, 0.f, 0.f};
    std::function<float()> randomSource;

public:
    VOLLARY_COMPONENT(PlayerVerticalMovement, energy, energyMax, energyMin, randomHighLimit, randomLowLimit, darkLight,
                      fluctuationPeriod, topSphere, bottonSphere, smooth, quantumSmooth, nextActionTime, newColor)
};

}  // namespace vollary
