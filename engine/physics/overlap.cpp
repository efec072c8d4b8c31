#include "engine/physics/overlap.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/physics/colliders.h"
#include "engine/scene/scene_object.h"

namespace vollary {

WorldBox worldBox(const BoxCollider& box) {
    const glm::mat4& m = box.object().worldMatrix();
    WorldBox out;
    out.center = glm::vec3(m * glm::vec4(box.center, 1.f));
    for (int i = 0; i < 3; ++i) out.halfAxes[i] = glm::vec3(m[i]) * (box.size[i] * 0.5f);
    return out;
}

WorldSphere worldSphere(const SphereCollider& sphere) { return {sphere.worldCenter(), sphere.worldRadius()}; }

bool overlaps(const WorldSphere& a, const WorldSphere& b) {
    const glm::vec3 d = b.center - a.center;
    const float r = a.radius + b.radius;
    return glm::dot(d, d) <= r * r;
}

namespace {

// Solves the n x n system (n <= 3) given by rows of m and right side r; false when singular.
bool solve(int n, double m[3][3], double r[3], double out[3]) {
    if (n == 1) {
        if (std::abs(m[0][0]) < 1e-12) return false;
        out[0] = r[0] / m[0][0];
        return true;
    }
    if (n == 2) {
        const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        const double scale = std::abs(m[0][0] * m[1][1]) + std::abs(m[0][1] * m[1][0]);
        if (std::abs(det) <= 1e-9 * scale || scale == 0) return false;
        out[0] = (r[0] * m[1][1] - m[0][1] * r[1]) / det;
        out[1] = (m[0][0] * r[1] - r[0] * m[1][0]) / det;
        return true;
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const double scale = std::abs(m[0][0] * m[1][1] * m[2][2]) + 1e-30;
    if (std::abs(det) <= 1e-9 * scale) return false;
    double t[3][3];
    for (int col = 0; col < 3; ++col) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t[i][j] = (j == col) ? r[i] : m[i][j];
        out[col] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                    t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
                   det;
    }
    return true;
}

}  // namespace

float squaredDistance(const WorldBox& b, const glm::vec3& point) {
    // The box is {center + sum t_i * a_i : t_i in [-1, 1]}. The nearest point has every t_i
    // either free (inside its range) or on a face; trying all 27 patterns finds it exactly even
    // for slanted edges.
    const glm::dvec3 d = glm::dvec3(point) - glm::dvec3(b.center);
    const glm::dvec3 a[3] = {glm::dvec3(b.halfAxes[0]), glm::dvec3(b.halfAxes[1]), glm::dvec3(b.halfAxes[2])};
    double best = std::numeric_limits<double>::infinity();
    for (int pattern = 0; pattern < 27; ++pattern) {
        int mode[3] = {pattern % 3, (pattern / 3) % 3, pattern / 9};  // 0 free, 1 at -1, 2 at +1
        double t[3] = {0, 0, 0};
        glm::dvec3 rest = d;
        int freeIdx[3];
        int n = 0;
        for (int i = 0; i < 3; ++i) {
            if (mode[i] == 0) { freeIdx[n++] = i; continue; }
            t[i] = mode[i] == 1 ? -1.0 : 1.0;
            rest -= a[i] * t[i];
        }
        if (n > 0) {
            double m[3][3], r[3], x[3];
            for (int i = 0; i < n; ++i) {
                r[i] = glm::dot(a[freeIdx[i]], rest);
                for (int j = 0; j < n; ++j) m[i][j] = glm::dot(a[freeIdx[i]], a[freeIdx[j]]);
            }
            if (!solve(n, m, r, x)) continue;
            bool inside = true;
            for (int i = 0; i < n; ++i) {
                if (std::abs(x[i]) > 1.0 + 1e-9) { inside = false; break; }
                t[freeIdx[i]] = x[i];
            }
            if (!inside) continue;
        }
        const glm::dvec3 q = a[0] * t[0] + a[1] * t[1] + a[2] * t[2];
        const glm::dvec3 diff = d - q;
        best = std::min(best, glm::dot(diff, diff));
    }
    if (!std::isfinite(best)) return std::numeric_limits<float>::infinity();
    return static_cast<float>(best);
}

bool overlaps(const WorldSphere& s, const WorldBox& b) {
    // A relative tolerance keeps exact touching (sphere resting on a face) an overlap.
    const double r = s.radius;
    return squaredDistance(b, s.center) <= r * r * (1.0 + 1e-6) + 1e-12;
}

bool overlaps(const WorldBox& a, const WorldBox& b) {
    // Separating axes of two parallelepipeds: the face normals of each, the crosses of their
    // edges, and the world axes (which keep flat or degenerate boxes honest).
    const glm::dvec3 ea[3] = {glm::dvec3(a.halfAxes[0]), glm::dvec3(a.halfAxes[1]), glm::dvec3(a.halfAxes[2])};
    const glm::dvec3 eb[3] = {glm::dvec3(b.halfAxes[0]), glm::dvec3(b.halfAxes[1]), glm::dvec3(b.halfAxes[2])};
    const glm::dvec3 d = glm::dvec3(b.center) - glm::dvec3(a.center);
    auto separated = [&](const glm::dvec3& u, const glm::dvec3& v) {
        const glm::dvec3 l = glm::cross(u, v);
        const double ll = glm::dot(l, l);
        if (ll <= 1e-12 * glm::dot(u, u) * glm::dot(v, v) || ll == 0) return false;
        double ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += std::abs(glm::dot(ea[i], l));
            rb += std::abs(glm::dot(eb[i], l));
        }
        const double dist = std::abs(glm::dot(d, l));
        return dist > (ra + rb) * (1.0 + 1e-9) + 1e-12 * std::sqrt(ll);
    };
    const glm::dvec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        if (separated(world[(i + 1) % 3], world[(i + 2) % 3])) return false;
    for (int i = 0; i < 3; ++i) {
        if (separated(ea[(i + 1) % 3], ea[(i + 2) % 3])) return false;
        if (separated(eb[(i + 1) % 3], eb[(i + 2) % 3])) return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(ea[i], eb[j])) return false;
    return true;
}

}  // namespace vollary
