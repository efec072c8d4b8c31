#pragma once
// What the scenario runner reports about drawing.
#include <nlohmann/json.hpp>

#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace vollary {

// {"position", "euler", "fieldOfView"} of the main camera, or null when there is none.
inline nlohmann::ordered_json cameraDump(World& world) {
    Camera* cam = Camera::findMain(world);
    if (!cam) return nullptr;
    const SceneObject& o = cam->object();
    const glm::vec3 p = o.position();
    const glm::vec3 e = o.eulerAngles();
    return {{"position", {p.x, p.y, p.z}}, {"euler", {e.x, e.y, e.z}}, {"fieldOfView", cam->fieldOfView}};
}

}  // namespace vollary
