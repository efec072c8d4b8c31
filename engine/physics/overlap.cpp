#include "engine/physics/overlap.h"

#include <algorithm>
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
        out[col] =
            (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
             t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
            det;
    }
    return true;
}

// A zonotope: a centre plus t_1 g_1 + ... + t_n g_n with every t_i in [-1, 1]. A box is one with its
// three half-edges; a volume swept along a straight path gains half the path as one more generator.
// The tests below take the point relative to the centre.
constexpr int kMaxGenerators = 7;

// Whether the point lies inside: no facet normal (the cross of two generators) or world axis
// separates it. The world axes keep flat or degenerate zonotopes honest.
bool zonotopeContains(const glm::dvec3& d, const glm::dvec3* g, int n) {
    auto separated = [&](const glm::dvec3& l, double ll) {
        double reach = 0;
        for (int i = 0; i < n; ++i) reach += std::abs(glm::dot(g[i], l));
        return std::abs(glm::dot(d, l)) > reach * (1.0 + 1e-9) + 1e-12 * std::sqrt(ll);
    };
    const glm::dvec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const glm::dvec3& w : world)
        if (separated(w, 1.0)) return false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const glm::dvec3 l = glm::cross(g[i], g[j]);
            const double ll = glm::dot(l, l);
            if (ll <= 1e-12 * glm::dot(g[i], g[i]) * glm::dot(g[j], g[j]) || ll == 0) continue;
            if (separated(l, ll)) return false;
        }
    return true;
}

// Squared distance from the point to the zonotope (n <= 4). The nearest point has every t_i either
// free (inside its range) or on a face; trying every pattern of at most three free ones finds it
// exactly even for slanted edges. With four generators the inside is tested separately.
double squaredDistance(const glm::dvec3& d, const glm::dvec3* a, int n) {
    if (n > 3 && zonotopeContains(d, a, n)) return 0.0;
    int patterns = 1;
    for (int i = 0; i < n; ++i) patterns *= 3;
    double best = std::numeric_limits<double>::infinity();
    for (int pattern = 0; pattern < patterns; ++pattern) {
        int mode[4];  // 0 free, 1 at -1, 2 at +1
        for (int i = 0, p = pattern; i < n; ++i, p /= 3) mode[i] = p % 3;
        double t[4] = {0, 0, 0, 0};
        glm::dvec3 rest = d;
        int freeIdx[4];
        int free = 0;
        for (int i = 0; i < n; ++i) {
            if (mode[i] == 0) {
                freeIdx[free++] = i;
                continue;
            }
            t[i] = mode[i] == 1 ? -1.0 : 1.0;
            rest -= a[i] * t[i];
        }
        if (free > 3) continue;
        if (free > 0) {
            double m[3][3], r[3], x[3];
            for (int i = 0; i < free; ++i) {
                r[i] = glm::dot(a[freeIdx[i]], rest);
                for (int j = 0; j < free; ++j) m[i][j] = glm::dot(a[freeIdx[i]], a[freeIdx[j]]);
            }
            if (!solve(free, m, r, x)) continue;
            bool inside = true;
            for (int i = 0; i < free; ++i) {
                if (std::abs(x[i]) > 1.0 + 1e-9) {
                    inside = false;
                    break;
                }
                t[freeIdx[i]] = x[i];
            }
            if (!inside) continue;
        }
        glm::dvec3 q(0.0);
        for (int i = 0; i < n; ++i) q += a[i] * t[i];
        const glm::dvec3 diff = d - q;
        best = std::min(best, glm::dot(diff, diff));
    }
    return best;
}

// A relative tolerance keeps exact touching (a sphere resting on a face) an overlap.
bool within(double squared, double radius) { return squared <= radius * radius * (1.0 + 1e-6) + 1e-12; }

int boxGenerators(const WorldBox& b, glm::dvec3* out) {
    for (int i = 0; i < 3; ++i) out[i] = glm::dvec3(b.halfAxes[i]);
    return 3;
}

}  // namespace

float squaredDistance(const WorldBox& b, const glm::vec3& point) {
    glm::dvec3 g[kMaxGenerators];
    const int n = boxGenerators(b, g);
    const double best = squaredDistance(glm::dvec3(point) - glm::dvec3(b.center), g, n);
    if (!std::isfinite(best)) return std::numeric_limits<float>::infinity();
    return static_cast<float>(best);
}

bool overlaps(const WorldSphere& s, const WorldBox& b) { return within(squaredDistance(b, s.center), s.radius); }

bool overlaps(const WorldBox& a, const WorldBox& b) {
    // Separating axes of two parallelepipeds: the face normals of each and the crosses of their edges
    // are the facet normals of the zonotope of all six half-edges.
    glm::dvec3 g[kMaxGenerators];
    int n = boxGenerators(a, g);
    n += boxGenerators(b, g + n);
    return zonotopeContains(glm::dvec3(b.center) - glm::dvec3(a.center), g, n);
}

// Swept volumes: the first one went from (where it is - path) to where it is. Half the path joins
// its generators, and its centre moves to the middle of the way.
namespace {
bool still(const glm::vec3& path) { return path == glm::vec3(0.f); }
glm::dvec3 middle(const glm::vec3& at, const glm::vec3& path) { return glm::dvec3(at) - glm::dvec3(path) * 0.5; }
}  // namespace

bool overlapsSwept(const WorldSphere& a, const glm::vec3& path, const WorldSphere& b) {
    if (still(path)) return overlaps(a, b);
    // Closest point of the way to the other centre.
    const glm::dvec3 from = glm::dvec3(a.center) - glm::dvec3(path);
    const glm::dvec3 way = glm::dvec3(path);
    const double t = std::clamp(glm::dot(glm::dvec3(b.center) - from, way) / glm::dot(way, way), 0.0, 1.0);
    const glm::dvec3 diff = glm::dvec3(b.center) - (from + way * t);
    return within(glm::dot(diff, diff), static_cast<double>(a.radius) + b.radius);
}

bool overlapsSwept(const WorldSphere& s, const glm::vec3& path, const WorldBox& b) {
    if (still(path)) return overlaps(s, b);
    // The sphere's centre on its way against the box widened by the way.
    glm::dvec3 g[kMaxGenerators];
    int n = boxGenerators(b, g);
    g[n++] = glm::dvec3(path) * 0.5;
    return within(squaredDistance(middle(s.center, path) - glm::dvec3(b.center), g, n), s.radius);
}

bool overlapsSwept(const WorldBox& b, const glm::vec3& path, const WorldSphere& s) {
    if (still(path)) return overlaps(s, b);
    glm::dvec3 g[kMaxGenerators];
    int n = boxGenerators(b, g);
    g[n++] = glm::dvec3(path) * 0.5;
    return within(squaredDistance(glm::dvec3(s.center) - middle(b.center, path), g, n), s.radius);
}

bool overlapsSwept(const WorldBox& a, const glm::vec3& path, const WorldBox& b) {
    if (still(path)) return overlaps(a, b);
    glm::dvec3 g[kMaxGenerators];
    int n = boxGenerators(a, g);
    n += boxGenerators(b, g + n);
    g[n++] = glm::dvec3(path) * 0.5;
    return zonotopeContains(glm::dvec3(b.center) - middle(a.center, path), g, n);
}

}  // namespace vollary
