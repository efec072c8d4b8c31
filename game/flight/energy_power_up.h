#pragma once
// Energy power-ups. Some segments carry a slot that, with the bird's power-up probability, places
// an instance of the bird's "PowerUp" template; flying through it refills the light energy by the
// bird's puEnergyIncrease. The forward motion counts and removes the power-up on its own.
#include "engine/scene/world.h"

namespace vollary {

class FPlayerHorizontalMovement;

class EnergyPowerUp : public Component {
public:
    // Refills the light switch on `bird` once; later calls do nothing.
    void collectBy(SceneObject& bird);
    bool isCollected() const { return collected; }

    void onContact(SceneObject& other) override;

private:
    bool collected = false;

public:
    VOLLARY_COMPONENT(EnergyPowerUp, collected)
};

// On the bird, ahead of the forward motion: the contact reaches the power-up before the forward
// motion removes it.
class PowerUpCollector : public Component {
public:
    void onContact(SceneObject& other) override;
    VOLLARY_COMPONENT(PowerUpCollector)
};

// On a segment: where a power-up may appear, decided once when the segment starts.
class PowerUpSlot : public Component {
public:
    FPlayerHorizontalMovement* mover = nullptr;

    void onStart() override;

    VOLLARY_COMPONENT(PowerUpSlot, mover)
};

}  // namespace vollary
