/*
 * Builds triangle meshes, either as ready shapes or from given arrays, and keeps their derived
 * data up to date. The shapes write positions, normals and uvs side by side, then add triangles
 * through addTriangle, which settles the winding from an outward direction, so the corner order
 * passed in need not be right. Every maker ends with recomputeBounds. Code that edits a mesh later
 * should call changed(), which refreshes the bounds and raises the revision.
 */
#include "engine/render/mesh.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <atomic>
#include <cmath>

namespace vollary {
namespace {

// Shared by all meshes and atomic, so ids stay distinct across threads.
std::atomic<uint64_t> nextMeshId{1};

// Appends a triangle wound so that its face normal points along `outward`.
void addTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c, const glm::vec3& outward) {
    const glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // In the flat plane, a at the origin, b along +x and c along +z give a normal of -y; against
    // an outward +y the dot is negative, so b and c swap. A triangle without area gives 0 and
    // keeps its order.
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Four corners in order around the quad; uvs (0,0) (1,0) (1,1) (0,1).
void addQuad(Mesh& m, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
             const glm::vec3& normal) {
    // Taken before the corners are appended, so it is the index of the first one.
    const auto base = static_cast<uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {p0, p1, p2, p3});
    m.normals.insert(m.normals.end(), {normal, normal, normal, normal});
    m.uvs.insert(m.uvs.end(), {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}});
    // Both triangles share the diagonal p0 to p2, so the corners must go around the quad and not
    // cross it.
    addTriangle(m, base, base + 1, base + 2, normal);
    addTriangle(m, base, base + 2, base + 3, normal);
}

}  // namespace

Mesh::Mesh() : id_(nextMeshId.fetch_add(1)) {}

void Mesh::changed() {
    // Only a differing count triggers this. After moving vertices without adding any, call
    // recomputeNormals() first or the old normals remain.
    if (normals.size() != positions.size()) recomputeNormals();
    recomputeBounds();
    ++revision_;
}

void Mesh::recomputeBounds() {
    if (positions.empty()) {
        // An empty mesh has no first point to start from, so it gets default bounds.
        localBounds = {};
        return;
    }
    // Starting from a real point keeps the origin out of the box when the mesh lies away from it.
    localBounds.min = localBounds.max = positions[0];
    for (const auto& p : positions) {
        localBounds.min = glm::min(localBounds.min, p);
        localBounds.max = glm::max(localBounds.max, p);
    }
}

void Mesh::recomputeNormals() {
    normals.assign(positions.size(), glm::vec3(0.f));
    // One or two indices left over at the end form no triangle and are ignored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A triangle with a bad index is left out instead of reading past the positions.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Area-weighted: larger faces pull harder, which keeps shared vertices smooth.
        const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        const float len = glm::length(n);
        // Vertices used by no triangle, or whose faces cancel out, have no direction to normalise
        // and point up instead.
        n = len > 1e-12f ? n / len : glm::vec3(0.f, 1.f, 0.f);
    }
}

// Each face has its own four corners, 24 in all, because corners shared between faces would need
// one normal for three directions.
MeshHandle Mesh::box(const glm::vec3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    m->closed = true;
    const glm::vec3 h = size * 0.5f;
    // +x, -x, +y, -y, +z, -z
    addQuad(*m, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {1, 0, 0});
    addQuad(*m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {-1, 0, 0});
    addQuad(*m, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 1, 0});
    addQuad(*m, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {0, -1, 0});
    addQuad(*m, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {0, 0, 1});
    addQuad(*m, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, {0, 0, -1});
    m->recomputeBounds();
    return m;
}

MeshHandle Mesh::sphere(float radius, int segments, int rings) {
    // Fewer than three segments enclose no volume, and fewer than two rings would leave only the
    // poles.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    m->closed = true;
    const float pi = glm::pi<float>();
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float phi = v * pi;  // from the top
        // Runs one step past the last segment: the first and last columns share positions but have
        // u = 0 and u = 1, so the texture does not run backwards across the seam. 16 segments and
        // 8 rings make 17 * 9 = 153 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float theta = u * 2.f * pi;
            const glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            // The point on the unit sphere is its own normal, so only the position is scaled by
            // the radius.
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, 1.f - v});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b are neighbours on the upper ring, c and d the ones below them.
            const auto a = static_cast<uint32_t>(r * row + s), b = a + 1;
            const auto c = static_cast<uint32_t>((r + 1) * row + s), d = c + 1;
            // The average of the four normals points out of the patch; the tiny addition guards
            // against normalising a zero sum.
            const glm::vec3 out =
                glm::normalize(m->normals[a] + m->normals[b] + m->normals[c] + m->normals[d] + glm::vec3(1e-6f));
            // At the top pole a and b coincide, and in the last ring c and d do, so the triangle
            // that would have no area is skipped.
            if (r != 0) addTriangle(*m, a, b, c, out);
            if (r != rings - 1) addTriangle(*m, b, d, c, out);
        }
    m->recomputeBounds();
    return m;
}

MeshHandle Mesh::cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    m->closed = true;
    const float pi = glm::pi<float>();
    const float hy = height * 0.5f;
    // Side, with its own vertices so the rim stays sharp.
    for (int s = 0; s <= segments; ++s) {
        // The rim is closed by a repeated pair at u = 1, as on the sphere. Vertices alternate
        // bottom and top, so pair s starts at index 2 * s.
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        const float t = u * 2.f * pi;
        const glm::vec3 n{std::cos(t), 0.f, std::sin(t)};
        m->positions.push_back({n.x * radius, -hy, n.z * radius});
        m->positions.push_back({n.x * radius, hy, n.z * radius});
        m->normals.insert(m->normals.end(), {n, n});
        m->uvs.insert(m->uvs.end(), {{u, 0.f}, {u, 1.f}});
    }
    for (int s = 0; s < segments; ++s) {
        const auto a = static_cast<uint32_t>(2 * s);
        // The outward direction is taken at the middle of the segment: for the first of 4 segments
        // that is 45 degrees.
        const float t = (static_cast<float>(s) + 0.5f) / static_cast<float>(segments) * 2.f * pi;
        const glm::vec3 out{std::cos(t), 0.f, std::sin(t)};
        addTriangle(*m, a, a + 2, a + 1, out);
        addTriangle(*m, a + 1, a + 2, a + 3, out);
    }
    // Caps.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? -hy : hy;
        const glm::vec3 n{0.f, cap == 0 ? -1.f : 1.f, 0.f};
        // The hub's index, read before it is added; its rim points follow directly, starting at
        // centre + 1.
        const auto centre = static_cast<uint32_t>(m->positions.size());
        m->positions.push_back({0.f, y, 0.f});
        m->normals.push_back(n);
        m->uvs.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(segments) * 2.f * pi;
            m->positions.push_back({std::cos(t) * radius, y, std::sin(t) * radius});
            m->normals.push_back(n);
            // Maps the cap to the circle that fits inside the 0..1 texture square.
            m->uvs.push_back({0.5f + 0.5f * std::cos(t), 0.5f + 0.5f * std::sin(t)});
        }
        // The last triangle uses the repeated rim point at centre + 1 + segments, so no index has
        // to wrap around.
        for (int s = 0; s < segments; ++s)
            addTriangle(*m, centre, centre + 1 + static_cast<uint32_t>(s), centre + 2 + static_cast<uint32_t>(s), n);
    }
    m->recomputeBounds();
    return m;
}

// Centred on the origin and facing up. Unlike the solid shapes it does not set `closed`, since its
// edges are open.
MeshHandle Mesh::plane(const glm::vec2& size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    const glm::vec3 up{0.f, 1.f, 0.f};
    for (int j = 0; j <= subdivisions; ++j)
        for (int i = 0; i <= subdivisions; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(subdivisions);
            const float v = static_cast<float>(j) / static_cast<float>(subdivisions);
            m->positions.push_back({(u - 0.5f) * size.x, 0.f, (v - 0.5f) * size.y});
            m->normals.push_back(up);
            m->uvs.push_back({u, v});
        }
    // Rows hold one vertex more than cells: 2 subdivisions give 3 * 3 = 9 vertices and 8
    // triangles.
    const int row = subdivisions + 1;
    for (int j = 0; j < subdivisions; ++j)
        for (int i = 0; i < subdivisions; ++i) {
            const auto a = static_cast<uint32_t>(j * row + i), b = a + 1;
            const auto c = static_cast<uint32_t>((j + 1) * row + i), d = c + 1;
            addTriangle(*m, a, b, c, up);
            addTriangle(*m, b, d, c, up);
        }
    m->recomputeBounds();
    return m;
}

// Takes over the arrays and keeps the caller's winding, which also decides which way computed
// normals point.
MeshHandle Mesh::fromData(std::string name, std::vector<glm::vec3> positions, std::vector<uint32_t> indices,
                          std::vector<glm::vec3> normals, std::vector<glm::vec4> colours, std::vector<glm::vec2> uvs) {
    auto m = std::make_shared<Mesh>();
    m->name = std::move(name);
    m->positions = std::move(positions);
    m->indices = std::move(indices);
    m->normals = std::move(normals);
    m->colours = std::move(colours);
    m->uvs = std::move(uvs);
    // Leaving normals empty is the way to have them computed. The counts of colours and uvs are
    // not compared with the positions.
    if (m->normals.size() != m->positions.size()) m->recomputeNormals();
    m->recomputeBounds();
    return m;
}

}  // namespace vollary
