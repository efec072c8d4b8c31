#pragma once
// Exact overlap tests between world-space volumes. Touching counts as overlapping.
#include <glm/vec3.hpp>

namespace vollary {

class BoxCollider;
class SphereCollider;

// A box after its object's transform: the centre and the three half-edge vectors. Under a
// non-uniform scale below a rotation the edges need not be perpendicular; the tests allow that.
struct WorldBox {
    glm::vec3 center{0.f};
    glm::vec3 halfAxes[3]{{0.5f, 0.f, 0.f}, {0.f, 0.5f, 0.f}, {0.f, 0.f, 0.5f}};
};

struct WorldSphere {
    glm::vec3 center{0.f};
    float radius = 0.5f;
};

WorldBox worldBox(const BoxCollider& box);
WorldSphere worldSphere(const SphereCollider& sphere);

bool overlaps(const WorldSphere& a, const WorldSphere& b);
bool overlaps(const WorldSphere& s, const WorldBox& b);
bool overlaps(const WorldBox& a, const WorldBox& b);

// Squared distance from a point to the nearest point of the box (0 inside).
float squaredDistance(const WorldBox& b, const glm::vec3& point);

// The first volume moved by `path` in a straight line and now stands where it is given: whether it
// touched the second anywhere on the way, ends included. A zero path is the plain test above.
bool overlapsSwept(const WorldSphere& a, const glm::vec3& path, const WorldSphere& b);
bool overlapsSwept(const WorldSphere& s, const glm::vec3& path, const WorldBox& b);
bool overlapsSwept(const WorldBox& b, const glm::vec3& path, const WorldSphere& s);
bool overlapsSwept(const WorldBox& a, const glm::vec3& path, const WorldBox& b);

}  // namespace vollary
