/*
 * Measures where a segment ends, from its first child's position and rendered size.
 */
#include "game/bird/level_end_position.h"

#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_object.h"

namespace vollary {

float LevelEndPosition::X() {
    SceneObject* first = object().child(0);
    // With no child, the last computed end is returned, 0 at first.
    if (!first) return x;
    const Bounds b = renderedBounds(*first);
    // The child's origin counts as the box's left edge: x 20 and width 8 give 28.
    x = first->position().x + b.size().x;
    return x;
}

float StartLevelEndPosition::ownEnd() const { return object().position().x + 7.85f; }

}  // namespace vollary
