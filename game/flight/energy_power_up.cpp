/*
 * Places power-ups on segments and pays out their energy on contact. The power-up and the bird's
 * collector both end in collectBy, so whichever hears of the contact first pays and the collected
 * flag turns the other away.
 */
#include "game/flight/energy_power_up.h"

#include "engine/runtime/engine.h"
#include "game/flight/f_light_changer.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/shell/siblings.h"

namespace vollary {

void EnergyPowerUp::collectBy(SceneObject& bird) {
    if (collected) return;
    auto* mover = sibling<FPlayerHorizontalMovement>(&bird);
    auto* light = sibling<FLightChanger>(&bird);
    // Checked before the flag is set, so touching anything else leaves the power-up collectable.
    if (!mover || !light) return;  // only the bird collects
    collected = true;
    light->increaseEnergy(mover->puEnergyIncrease);
}

void EnergyPowerUp::onContact(SceneObject& other) { collectBy(other); }

void PowerUpCollector::onContact(SceneObject& other) {
    if (other.name() != "PowerUp(Clone)") return;
    if (auto* p = other.getComponent<EnergyPowerUp>()) p->collectBy(object());
}

void PowerUpSlot::onStart() {
    if (!mover || !mover->powerUp || mover->powerUpProbability <= 0) return;
    // With a probability of 0.3, a draw of 0.29 places a power-up and a draw of 0.3 does not.
    if (engine().random().rangeFloat(0.f, 1.f) >= mover->powerUpProbability) return;
    SceneObject& p = world().instantiate(*mover->powerUp);
    const glm::vec3 at = object().position();
    // A child of the segment, so it goes when the segment goes.
    SceneObject* segment = &object();
    while (segment->parent()) segment = segment->parent();
    p.setParent(segment);
    // Set after the parent, so the power-up ends at the slot's place whatever the reparenting did
    // to it.
    p.setPosition(at);
}

}  // namespace vollary
