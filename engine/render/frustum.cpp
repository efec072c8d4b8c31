/*
 * The planes come straight from the rows of the matrix, while the box comes from unprojecting the
 * eight corners of the clip cube. intersects uses the planes alone.
 */
#include "engine/render/frustum.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace vollary {

Frustum Frustum::fromViewProjection(const glm::mat4& m) {
    Frustum f;
    // glm indexes by column first, so a row is gathered across the four columns.
    const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    // A point is inside when -w <= x <= w, and likewise for y and z; each inequality gives one
    // plane. The z pair assumes depth from -1 to 1.
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& p : f.planes) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0) p /= len;
    }
    const glm::mat4 inv = glm::inverse(m);
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 ndc{(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f, 1.f};
        glm::vec4 w = inv * ndc;
        const glm::vec3 p = glm::vec3(w) / w.w;
        if (first) {
            f.box = {p, p};
            first = false;
        } else f.box.encapsulate({p, p});
    }
    return f;
}

bool Frustum::intersects(const Bounds& b) const {
    for (const auto& p : planes) {
        // The box corner farthest along the plane's normal.
        const glm::vec3 v{p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z};
        // One plane with the whole box behind it is enough to reject.
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
    }
    return true;
}

}  // namespace vollary
