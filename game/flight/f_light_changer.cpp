/*
 * Switches between the player's lights and the lit scenery, and spends energy while the lit state
 * is held by key, touch or mouse. Each unpaused frame picks the state through setLights, then
 * passes the remaining energy to the text, the battery display and the record keeper. The state
 * itself is not stored: it is read back from whether playerLights is active.
 */
#include "game/flight/f_light_changer.h"

#include <algorithm>
#include <string>

#include "engine/overlay/overlay.h"
#include "engine/render/light.h"
#include "engine/runtime/engine.h"
#include "game/bird/forward_motion.h"
#include "game/flight/gui_energy_manager.h"
#include "game/records/achievement_manager.h"
#include "game/shell/siblings.h"

namespace vollary {

// The scene's starting amount, taken before any is spent, is what restoreLightEnergy returns to.
void FLightChanger::onStart() { energyAtStart = lightEnergy; }

void FLightChanger::onFrame() {
    if (pauseFlag) return;
    const Input& in = engine().input();
    if (alwaysOn) {
        setLights(true);
    } else if ((in.button("Jump") || touchLight()) && lightEnergy > 0) {
        setLights(true);
        // The last lit frame may end slightly below 0, and the test above then turns the light off
        // on the next one.
        lightEnergy = lightEnergy - engine().time().deltaTime * EnergyDecreaseFactor;
    } else {
        setLights(false);
    }
    if (energyGUI)
        if (auto* text = energyGUI->getComponent<TextOverlay>())
            text->text = "Light Energy: " + std::to_string(static_cast<int>(lightEnergy));
    if (auto* battery = sibling<GUIEnergyManager>(bateryGUI)) battery->energy = lightEnergy;
    if (auto* am = sibling<AchievementManager>(&object(), kArcadeSiblings.records)) am->updateEnergy(lightEnergy);
}

bool FLightChanger::touchLight() const {
    // Integer division drops the odd pixel: a width of 1081 gives 540.
    const float half = static_cast<float>(engine().platform().screenWidth() / 2);
    const Input& in = engine().input();
    for (const Touch& t : in.touches()) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) continue;
        if (t.position.x < half) return true;
    }
    // On a desktop the left mouse button held on the left half is that touch (its press still
    // flaps once, as a tap does).
    return in.mouseButton(0) && in.mousePosition().x < half;
}

void FLightChanger::setLights(bool on) {
    if (playerLights) playerLights->setActive(!on);
    if (background) background->setActive(on);
    if (particles) particles->setActive(!on);
    // Read after the switching above, so it reflects the new state. Without playerLights it is
    // false, and the scenery light fades out.
    const bool lit = isLightsOn();
    Light* light = sceneryLights ? sceneryLights->getComponent<Light>() : nullptr;
    if (!light) return;
    const float I = light->intensity;
    const float dt = engine().time().deltaTime;
    if (lit) {
        // One call is one step of the fade, so it needs calling every frame. With dt 0.02 and
        // lerpOn 5, t is 0.1: a tenth of the remaining gap. The clamp keeps a long frame from
        // overshooting.
        const float t = std::clamp(dt * lerpOn, 0.f, 1.f);
        light->intensity = I + (lightIntensity - I) * t;
    } else {
        const float t = std::clamp(dt * lerpOff, 0.f, 1.f);
        light->intensity = I + (0.f - I) * t;
    }
}

bool FLightChanger::isLightsOn() const { return playerLights && !playerLights->activeInHierarchy(); }

void FLightChanger::restoreLightEnergy() {
    pauseFlag = false;
    lightEnergy = energyAtStart;
}

// No upper limit applies, so the energy can exceed its starting amount.
void FLightChanger::increaseEnergy(int inc) { lightEnergy += static_cast<float>(inc); }

// The choice lasts until the next unpaused onFrame, which sets the state again from input.
void FLightChanger::switchLights() { setLights(!isLightsOn()); }

void FLightChanger::pause() {
    // A bird that is not flying leaves the switch unmarked, so onFrame keeps running.
    if (birdFlies(object(), kArcadeSiblings)) pauseFlag = true;
}

void FLightChanger::resume() { pauseFlag = false; }

}  // namespace vollary
