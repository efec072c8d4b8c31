#pragma once
// The arcade light switch: while the light control is held and energy is left, the scenery light
// fades up and the lit background shows, draining light energy; otherwise the player's own lights
// and a particle effect show instead.
#include "engine/scene/world.h"
#include "game/shell/light_state.h"
#include "game/shell/pausable.h"

namespace vollary {

class FLightChanger : public Component, public Pausable, public LightState, public LightObjects {
public:
    SceneObject* sounds = nullptr;
    SceneObject* energyGUI = nullptr;
    SceneObject* bateryGUI = nullptr;
    float lightIntensity = 0;
    float lerpOn = 0;
    float lerpOff = 0;
    bool alwaysOn = false;
    float lightEnergy = 0;
    float EnergyDecreaseFactor = 0;

    void setLights(bool on);
    bool isLightsOn() const override;
    void restoreLightEnergy();
    void increaseEnergy(int inc);
    void pause() override;
    void resume() override;
    bool paused() const { return pauseFlag; }

    void onStart() override;
    void onFrame() override;

private:
    void switchLights();
    bool touchLight() const;

    bool pauseFlag = false;
    float energyAtStart = 0;

public:
    VOLLARY_COMPONENT(FLightChanger, playerLights, sceneryLights, sounds, background, particles, energyGUI, bateryGUI,
                      lightIntensity, lerpOn, lerpOff, alwaysOn, lightEnergy, EnergyDecreaseFactor, pauseFlag,
                      energyAtStart)
};

}  // namespace vollary
