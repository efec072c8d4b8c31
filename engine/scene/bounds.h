/*
 * Axis-aligned box kept as two corners, with tests and merges that work axis by axis and assume
 * min is not above max.
 */
#pragma once
// Axis-aligned world bounds.
#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace vollary {

struct Bounds {
    glm::vec3 min{0.f};
    glm::vec3 max{0.f};

    static Bounds fromCenterSize(const glm::vec3& c, const glm::vec3& s) { return {c - s * 0.5f, c + s * 0.5f}; }
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    // Boxes that merely share a face, edge or corner count as intersecting, because the
    // comparisons include equality.
    bool intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    void encapsulate(const Bounds& o) {
        min = glm::min(min, o.min);
        max = glm::max(max, o.max);
    }
    // The box of a local box after a transform (rotation included).
    static Bounds transformed(const glm::mat4& m, const glm::vec3& localCenter, const glm::vec3& localSize) {
        const glm::vec3 c = glm::vec3(m * glm::vec4(localCenter, 1.f));
        const glm::vec3 h = localSize * 0.5f;
        // Each rotated half axis adds its absolute reach: half sizes (2, 1, 1) turned 90 degrees
        // about z give e = (1, 2, 1).
        glm::vec3 e{0.f};
        for (int axis = 0; axis < 3; ++axis) e += glm::abs(glm::vec3(m[axis]) * h[axis]);
        return {c - e, c + e};
    }
};

}  // namespace vollary
