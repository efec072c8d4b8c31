/*
 * Both calls look the particle system up afresh and do nothing when the object has none.
 */
#include "game/shell/pause_resume_particles.h"

#include "engine/render/particle_system.h"
#include "engine/scene/scene_object.h"

namespace vollary {

void PauseResumeParticles::pause() {
    if (auto* p = object().getComponent<ParticleSystem>()) p->pause();
}

void PauseResumeParticles::resume() {
    if (auto* p = object().getComponent<ParticleSystem>()) p->play();
}

}  // namespace vollary
