#pragma once
// A view frustum as six planes taken from a view-projection matrix.
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>

#include "engine/scene/bounds.h"

namespace vollary {

struct Frustum {
    std::array<glm::vec4, 6> planes{};  // inside where dot(plane.xyz, p) + plane.w >= 0
    Bounds box;                         // the box around the frustum's corners

    static Frustum fromViewProjection(const glm::mat4& viewProjection);
    bool intersects(const Bounds& b) const;
};

}  // namespace vollary
