#pragma once
// Collision volumes. Every contact in this game is a trigger contact: volumes never push each
// other apart, they only tell the components of both objects when they begin to touch.
// Shapes follow the object's world transform (position, rotation, scale).
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/bounds.h"
#include "engine/scene/component.h"

namespace vollary {

class SceneObject;

class Collider : public Component {
public:
    glm::vec3 center{0.f};  // in the object's local space
    bool isTrigger = false;

    // The axis-aligned world box around the volume.
    virtual Bounds worldBounds() const = 0;
};

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.f};  // local size, scaled by the object

    Bounds worldBounds() const override;

    VOLLARY_COMPONENT(BoxCollider, center, size, isTrigger)
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;  // scaled by the object's largest axis scale

    Bounds worldBounds() const override;
    // Centre and radius in world space.
    glm::vec3 worldCenter() const;
    float worldRadius() const;

    VOLLARY_COMPONENT(SphereCollider, center, radius, isTrigger)
};

// Union of the world boxes of the object's enabled colliders (its own, not its children's).
// An object without colliders gives an empty box at its position.
Bounds colliderBounds(const SceneObject& object);

}  // namespace vollary
