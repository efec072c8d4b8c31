#pragma once
// A body the physics steps move: its velocity, integrated every fixed step, falls under the world
// gravity while useGravity is on. Kinematic bodies are moved only by game code but still touch
// other colliders.
#include <glm/vec3.hpp>

#include "engine/scene/component.h"

namespace vollary {

class RigidBody final : public Component {
public:
    glm::vec3 velocity{0.f};
    bool useGravity = true;
    bool isKinematic = false;

    VOLLARY_COMPONENT(RigidBody, velocity, useGravity, isKinematic)
};

}  // namespace vollary
