#pragma once
// A small bar in a corner of the flight view: how many of the level's obstacles the bird has passed.
// The tube counter of the adventure stays "0"; this is how far through the level the player is.
#include "engine/overlay/overlay.h"
#include "engine/scene/world.h"

namespace vollary {

class LevelProgressBar : public Component {
public:
    SceneObject* bird = nullptr;
    // The fill grows from the left up to fullWidth pixels.
    ImageOverlay* fill = nullptr;
    float fullWidth = 0;

    int obstaclesPassed() const { return passed; }
    int obstaclesInLevel() const { return total; }

    void onAfterFrame() override;

private:
    int passed = 0;
    int total = 0;
    float lastX = 0;

public:
    VOLLARY_COMPONENT(LevelProgressBar, bird, fill, fullWidth, passed, total, lastX)
};

}  // namespace vollary
