#pragma once
// The rules of the bird's body that every flight mode shares, on the bird's rigid body.
#include <glm/vec3.hpp>

#include "engine/scene/scene_object.h"

namespace vollary {

// Forward flight: moved right by `velocity * dt`; returns its new x.
float flyForward(SceneObject& bird, float velocity, float dt);
// Pause: gravity off, the velocity kept in `saved` and the body stopped.
void freezeBird(SceneObject& bird, glm::vec3& saved);
// Resume: gravity on and the kept velocity back.
void thawBird(SceneObject& bird, const glm::vec3& saved);
// Crash: nudged back by 0.25 and 0.4 away from where it was heading vertically, then stopped with
// its gravity off. The forward speed is the caller's to zero.
void nudgeAndStop(SceneObject& bird);
// Restart: back at (0, 10) keeping its depth, gravity on.
void placeForRestart(SceneObject& bird);

}  // namespace vollary
