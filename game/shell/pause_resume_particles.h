#pragma once
// Freezes the particle system on its own object while the run is paused.
#include "engine/scene/component.h"
#include "game/shell/pausable.h"

namespace vollary {

class PauseResumeParticles : public Component, public Pausable {
public:
    void pause() override;
    void resume() override;
    VOLLARY_COMPONENT(PauseResumeParticles)
};

}  // namespace vollary
