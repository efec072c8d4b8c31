/*
 * Checks mesh geometry, material fields, texture pixels, and the sharing of meshes between clones.
 * Built-in shapes are compared with known bounds and their triangles tested for facing outward;
 * meshes made from raw data must get normals and bounds computed for them. The last test runs a
 * template's build function several times and compares mesh pointers to see what the clones hold
 * in common.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"

using namespace vollary;

namespace {
// Every triangle's face normal agrees with its vertices' normals: the winding faces outward.
void expectOutwardWinding(const Mesh& m) {
    // The asserts come before the reads they protect: a leftover index or one past the positions
    // would read outside the arrays.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const auto a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        ASSERT_LT(std::max({a, b, c}), m.positions.size());
        const glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        // A triangle without area has no face normal to compare, so it is passed over.
        if (glm::length(n) < 1e-9f) continue;
        // The sum of the three vertex normals stands for the outward side, which also works on
        // curved shapes where no single one equals the face normal.
        EXPECT_GT(glm::dot(n, m.normals[a] + m.normals[b] + m.normals[c]), 0.f) << m.name << " triangle " << i / 3;
    }
}
}  // namespace

TEST(Mesh, BuiltInShapesHaveTheirBoundsAndOutwardFaces) {
    struct Case {
        MeshHandle mesh;
        glm::vec3 min, max;
    };
    // Sizes are full extents centred on the origin, so a height of 3 gives -1.5 to 1.5; the sphere
    // and cylinder take a radius. The plane lies flat at y = 0.
    const Case cases[] = {
        {Mesh::box({2, 4, 6}), {-1, -2, -3}, {1, 2, 3}},
        {Mesh::sphere(0.5f), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Mesh::cylinder(1.f, 3.f), {-1, -1.5f, -1}, {1, 1.5f, 1}},
        {Mesh::plane({10, 4}), {-5, 0, -2}, {5, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh->name);
        EXPECT_NEAR(c.mesh->localBounds.min.x, c.min.x, 1e-4f);
        EXPECT_NEAR(c.mesh->localBounds.min.y, c.min.y, 1e-4f);
        EXPECT_NEAR(c.mesh->localBounds.min.z, c.min.z, 1e-4f);
        EXPECT_NEAR(c.mesh->localBounds.max.x, c.max.x, 1e-4f);
        EXPECT_NEAR(c.mesh->localBounds.max.y, c.max.y, 1e-4f);
        EXPECT_NEAR(c.mesh->localBounds.max.z, c.max.z, 1e-4f);
        EXPECT_EQ(c.mesh->normals.size(), c.mesh->positions.size());
        EXPECT_EQ(c.mesh->uvs.size(), c.mesh->positions.size());
        EXPECT_GT(c.mesh->triangleCount(), 0u);
        expectOutwardWinding(*c.mesh);
    }
}

TEST(Mesh, MeshFromCodeComputesNormalsAndBoundsAndEditsBumpTheRevision) {
    auto m = Mesh::fromData("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    ASSERT_EQ(m->normals.size(), 3u);
    // Edges (1,0,0) and (0,1,0) in this order have the cross product (0,0,1), so the normal points
    // along +z.
    EXPECT_NEAR(m->normals[0].z, 1.f, 1e-6f);
    EXPECT_EQ(m->localBounds.max, glm::vec3(1, 1, 0));
    const auto rev = m->revision();
    m->positions[2] = {0, 5, 0};
    // Positions are plain data, so an edit must be followed by this call; it raises the revision
    // and measures the bounds again, here from y = 1 to 5.
    m->changed();
    EXPECT_GT(m->revision(), rev);
    EXPECT_EQ(m->localBounds.max.y, 5.f);
    // Two calls with the same size still give two meshes, each with its own id.
    EXPECT_NE(Mesh::box()->id(), Mesh::box()->id());
}

TEST(Mesh, BadIndicesDoNotBreakNormals) {
    // Index 7 points past the two positions. Each vertex must still get a normal of length 1, not
    // zero or NaN.
    auto m = Mesh::fromData("Broken", {{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
    ASSERT_EQ(m->normals.size(), 2u);
    EXPECT_FLOAT_EQ(glm::length(m->normals[0]), 1.f);
}

TEST(Material, DumpsItsFieldsWithTheTextureByName) {
    Material mat("Tubes", {0.2f, 0.8f, 0.4f, 1.f});
    mat.texture = Texture::checker("Bricks", 8, 2, Colour(1.f), Colour(0.f, 0.f, 0.f, 1.f));
    mat.tiling = {3, 1};
    const Json j = mat.fieldsToJson();
    EXPECT_EQ(j["name"], "Tubes");
    EXPECT_EQ(j["texture"], "Bricks");
    EXPECT_EQ(j["tiling"], Json::array({3.0, 1.0}));
    std::string error;
    // Whole numbers are accepted for float fields, and `error` is there for the case of a refusal.
    EXPECT_TRUE(mat.setField("tiling", Json::array({4, 1}), error)) << error;
    EXPECT_EQ(mat.tiling.x, 4.f);
}

TEST(Texture, BuildersFillPixels) {
    auto c = Texture::checker("C", 4, 2, {1, 0, 0, 1}, {0, 0, 1, 1});
    // 4 by 4 pixels with four bytes each, 64 in all; pixel x of the first row starts at byte x *
    // 4.
    ASSERT_EQ(c->rgba.size(), 4u * 4u * 4u);
    EXPECT_EQ(c->rgba[0], 255);          // (0,0) red
    EXPECT_EQ(c->rgba[2 * 4 + 2], 255);  // (2,0) blue
    auto g = Texture::gradient("G", 3, {1, 1, 1, 1}, {0, 0, 0, 1});
    EXPECT_EQ(g->rgba[0], 255);
    EXPECT_EQ(g->rgba[2 * 4], 0);
    std::string error;
    // A failed load gives a null handle and a message instead of throwing.
    EXPECT_EQ(Texture::load("/nonexistent/file.png", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Clones of a template hold its meshes, not copies of them.
TEST(Mesh, ClonesShareTheMeshesTheirTemplateBuilds) {
    World world;
    // Counts the builds and sets the size of the "Tag" box, so no two builds make the same one.
    int built = 0;
    ObjectTemplate& tpl = world.addTemplate(
        {"Pipe", glm::vec3(0.f), {1, 0, 0, 0}, glm::vec3(1.f), [&](SceneObject& root) {
             ++built;
             root.addComponent<MeshRenderer>(Mesh::box({1.f, 2.f, 1.f}), Material("Green", Colour(0.f, 1.f, 0.f, 1.f)));
             SceneObject& lip = world.create("Lip", &root);
             lip.addComponent<MeshRenderer>(Mesh::cylinder(0.5f, 0.2f, 8), Material());
             // Different in every build: stays the clone's own.
             SceneObject& tag = world.create("Tag", &root);
             tag.addComponent<MeshRenderer>(Mesh::box(glm::vec3(static_cast<float>(built))), Material());
         }});
    SceneObject& a = world.instantiate(tpl);
    SceneObject& b = world.instantiate(tpl);
    const SceneObject& proto = world.prototype(tpl);
    // Gives the raw pointer, so equality means one mesh object and not just equal shapes. A named
    // child has to exist, as the result of `find` is used directly.
    auto mesh = [](const SceneObject& o, const char* child = nullptr) {
        const SceneObject* at = child ? o.find(child) : &o;
        return at->getComponent<MeshRenderer>()->mesh.get();
    };
    EXPECT_EQ(mesh(a), mesh(proto));
    EXPECT_EQ(mesh(b), mesh(proto));
    EXPECT_EQ(mesh(a, "Lip"), mesh(proto, "Lip"));
    EXPECT_EQ(mesh(b, "Lip"), mesh(proto, "Lip"));
    EXPECT_NE(mesh(a, "Tag"), mesh(b, "Tag"));
    EXPECT_NE(mesh(a, "Tag"), mesh(proto, "Tag"));
    // Materials stay each clone's own: they may be changed per object.
    a.getComponent<MeshRenderer>()->material.colour = Colour(1.f, 0.f, 0.f, 1.f);
    EXPECT_EQ(b.getComponent<MeshRenderer>()->material.colour, Colour(0.f, 1.f, 0.f, 1.f));
}
