#pragma once
// The battery display: one tinted image running from black through red and the colour wheel to
// white as the energy grows, and five bars that light up one by one.
#include <glm/vec4.hpp>

#include "engine/overlay/overlay.h"
#include "engine/scene/component.h"

namespace vollary {

class GUIEnergyManager : public Component {
public:
    float energy = 0;
    ImageOverlay* bb1 = nullptr;
    ImageOverlay* bb2 = nullptr;
    ImageOverlay* bb3 = nullptr;
    ImageOverlay* bb4 = nullptr;
    ImageOverlay* bb5 = nullptr;

    // The battery's colour for an energy, alpha 1.
    static glm::vec4 batteryColour(float energy);
    // Whether bar k (1 to 5) is lit at an energy.
    static bool barLit(float energy, int k);

    void onFrame() override;

    VOLLARY_COMPONENT(GUIEnergyManager, energy, bb1, bb2, bb3, bb4, bb5)
};

}  // namespace vollary
