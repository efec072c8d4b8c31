/*
 * Turns the prototype's lights over on a space press or a request, with the scenery lights' active
 * state as the only record of on and off.
 */
#include "game/prototype/light_changer.h"

#include "engine/audio/audio_source.h"
#include "engine/runtime/engine.h"
#include "game/prototype/player_vertical_movement.h"
#include "game/shell/siblings.h"

namespace vollary {

bool LightChanger::isLightsOn() const { return sceneryLights && sceneryLights->activeInHierarchy(); }

void LightChanger::setLights(bool on) {
    if (isLightsOn() != on) switchLights();
}

void LightChanger::onFrame() {
    if (engine().input().keyDown(Key::Space)) switchLights();
}

void LightChanger::switchLights() {
    // Each object flips from its own state, so objects that start out different stay different.
    for (SceneObject* o : {playerLights, sceneryLights, background, particles})
        if (o) o->setActive(!o->activeInHierarchy());
    if (playerLights && playerLights->activeInHierarchy())
        if (auto* v = sibling<PlayerVerticalMovement>(&object())) v->deactivateSpheres();
    if (sounds)
        if (auto* s = sounds->getComponent<AudioSource>()) s->play();
}

}  // namespace vollary
