#pragma once
// Draws a mesh with a material at its object's transform.
#include <cstdint>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"

namespace vollary {

class SceneObject;

class MeshRenderer : public Component {
public:
    MeshHandle mesh;
    Material material;

    MeshRenderer() = default;
    MeshRenderer(MeshHandle m, Material mat) : mesh(std::move(m)), material(std::move(mat)) {}

    // The axis-aligned world box of the mesh under the object's world matrix, rotation included.
    // A pure function of the transform chain, so it also answers for template prototypes.
    // Without a mesh: an empty box at the object's position.
    Bounds worldBounds() const;

    // Swapping the mesh through here lets the renderer re-file the object at once (assigning
    // `mesh` directly is noticed only once the old box is in view).
    void setMesh(MeshHandle m);
    uint64_t meshRevision() const { return meshRevision_; }
    // A clone takes its template's mesh when it built the same one.
    void shareFrom(const Component& twin) override;

    VOLLARY_COMPONENT(MeshRenderer, mesh, material)

private:
    uint64_t meshRevision_ = 0;
};

// The union of the world bounds of the object's own mesh renderers (children are not included);
// an empty box at the object's position when it has none.
Bounds renderedBounds(const SceneObject& object);

}  // namespace vollary
