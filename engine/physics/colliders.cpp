/*
 * Derives world-space extents from the object's current transform, per collider and as a union
 * over one object.
 */
#include "engine/physics/colliders.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene/scene_object.h"

namespace vollary {

Bounds BoxCollider::worldBounds() const { return Bounds::transformed(object().worldMatrix(), center, size); }

glm::vec3 SphereCollider::worldCenter() const { return object().transformPoint(center); }

float SphereCollider::worldRadius() const {
    const glm::mat4& m = object().worldMatrix();
    // The matrix columns' lengths are the axis scales; scales of 1, 2 and 3 turn radius 0.5 into
    // 1.5, and the sphere stays a sphere.
    const float s =
        std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    return std::abs(radius) * s;
}

Bounds SphereCollider::worldBounds() const {
    const glm::vec3 c = worldCenter();
    const glm::vec3 r(worldRadius());
    return {c - r, c + r};
}

Bounds colliderBounds(const SceneObject& object) {
    bool any = false;
    Bounds out{object.position(), object.position()};
    for (auto* c : object.getComponents<Collider>()) {
        if (!c->enabled()) continue;
        const Bounds b = c->worldBounds();
        // The first box replaces the starting value, so the object's position does not stretch the
        // union.
        if (any) out.encapsulate(b);
        else out = b;
        any = true;
    }
    return out;
}

}  // namespace vollary
