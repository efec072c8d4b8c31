#pragma once
// The prototype light switch: the space key flips the player's lights, the scenery lights, the lit
// background and the particles together. The lights are on while the scenery lights are active.
#include "engine/scene/world.h"
#include "game/shell/light_state.h"

namespace vollary {

class LightChanger : public Component, public LightState, public LightObjects {
public:
    SceneObject* sounds = nullptr;
    bool isLightsOn() const override;
    // Switches only when the lights are not already as asked.
    void setLights(bool on);
    // Flips the four light objects; public for the prototype's restart, which always restarts lit.
    void switchLights();

    void onFrame() override;

    VOLLARY_COMPONENT(LightChanger, playerLights, sceneryLights, sounds, background, particles)
};
// The camera's light modes find this switch by that name.
static_assert(LightChanger::staticClassName() == kPrototypeLightSwitch);

}  // namespace vollary
