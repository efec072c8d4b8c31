/*
 * Gives each renderer its world box and handles mesh swaps and sharing. The box is worked out
 * afresh on every call from the object's transform and the mesh's local bounds, so nothing here
 * has to be invalidated when either changes.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/scene/scene_object.h"

namespace vollary {

Bounds MeshRenderer::worldBounds() const {
    const SceneObject& o = object();
    if (!mesh) {
        const glm::vec3 p = o.position();
        return {p, p};
    }
    return Bounds::transformed(o.worldMatrix(), mesh->localBounds.center(), mesh->localBounds.size());
}

void MeshRenderer::setMesh(MeshHandle m) {
    mesh = std::move(m);
    ++meshRevision_;
    // Re-announcing the transform makes the systems that file objects by their box look again.
    SceneObject& o = object();
    o.setLocalPosition(o.localPosition());
}

namespace {
bool sameMesh(const Mesh& a, const Mesh& b) {
    return a.name == b.name && a.closed == b.closed && a.positions == b.positions && a.normals == b.normals &&
           a.colours == b.colours && a.uvs == b.uvs && a.indices == b.indices;
}
}  // namespace

// Sharing happens only after a full compare of names, flags and arrays, and meshRevision_ is left
// alone: the geometry is equal, so only the handle differs.
void MeshRenderer::shareFrom(const Component& twin) {
    const auto* t = dynamic_cast<const MeshRenderer*>(&twin);
    if (!t || !mesh || !t->mesh || mesh == t->mesh) return;
    // Built alike: the twin's copy serves both and this one goes.
    if (sameMesh(*mesh, *t->mesh)) mesh = t->mesh;
}

Bounds renderedBounds(const SceneObject& object) {
    bool any = false;
    Bounds out;
    for (auto* r : object.getComponents<MeshRenderer>()) {
        const Bounds b = r->worldBounds();
        // The first box replaces the default one, which would otherwise be merged in.
        if (!any) out = b;
        else out.encapsulate(b);
        any = true;
    }
    if (!any) {
        const glm::vec3 p = object.position();
        return {p, p};
    }
    return out;
}

}  // namespace vollary
