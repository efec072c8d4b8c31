#pragma once
// Triangle meshes: positions, normals, vertex colours, texture coordinates and indices, with their
// local bounds. Built-in shapes are centred on the origin; meshes can also be filled in code.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/bounds.h"
#include "engine/scene/field.h"

namespace vollary {

struct Mesh;
using MeshHandle = std::shared_ptr<Mesh>;

struct Mesh {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;  // one per position; empty means "compute flat-ish normals"
    std::vector<glm::vec4> colours;  // one per position; empty means white
    std::vector<glm::vec2> uvs;      // one per position; empty means (0, 0)
    std::vector<uint32_t> indices;   // triangles, counter-clockwise seen from outside
    Bounds localBounds;
    // Closed meshes hide their back faces; open ones (planes, meshes from code) show both sides.
    bool closed = false;

    Mesh();
    // Unique for the life of the process; the GPU cache keys on it together with revision().
    uint64_t id() const { return id_; }
    uint64_t revision() const { return revision_; }
    // Call after editing the arrays: recomputes the bounds (and normals when missing) and
    // tells the GPU cache to upload again.
    void changed();
    void recomputeBounds();
    void recomputeNormals();
    size_t triangleCount() const { return indices.size() / 3; }

    // A box of the given size (unit cube by default).
    static MeshHandle box(const glm::vec3& size = glm::vec3(1.f));
    // A UV sphere of the given radius.
    static MeshHandle sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // A cylinder along y, capped at both ends.
    static MeshHandle cylinder(float radius = 0.5f, float height = 1.f, int segments = 24);
    // A flat plane in x-z facing +y, with texture coordinates 0..1 over its extent.
    static MeshHandle plane(const glm::vec2& size = glm::vec2(10.f), int subdivisions = 1);
    // A mesh from code; normals are computed when `normals` is empty.
    static MeshHandle fromData(std::string name, std::vector<glm::vec3> positions, std::vector<uint32_t> indices,
                               std::vector<glm::vec3> normals = {}, std::vector<glm::vec4> colours = {},
                               std::vector<glm::vec2> uvs = {});

private:
    uint64_t id_;
    uint64_t revision_ = 1;
};

// Meshes dump as their name.
template <>
struct FieldTraits<MeshHandle> {
    static Json get(const MeshHandle& m) { return m ? Json(m->name) : Json(); }
};

}  // namespace vollary
