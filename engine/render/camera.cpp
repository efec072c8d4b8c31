/*
 * The view and projection matrices are computed afresh from the camera's object and fields on each
 * call. The two searches walk the world's objects in their listed order and pass over inactive
 * objects and disabled components.
 */
#include "engine/render/camera.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>

#include "engine/render/environment.h"
#include "engine/scene/world.h"

namespace vollary {

glm::mat4 Camera::viewMatrix() const {
    const SceneObject& o = object();
    const glm::vec3 eye = o.position();
    // The world is left-handed (x right, y up, z away from the viewer), so is the view.
    return glm::lookAtLH(eye, eye + o.forward(), o.up());
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    // At 0 or 180 degrees the tangent behind the projection breaks down, so the angle stays
    // inside.
    const float fov = std::clamp(fieldOfView, 1.f, 179.f);
    const float n = std::max(nearClip, 1e-4f);
    // Far must lie beyond near, or the depth terms divide by zero: near 0.3 with far 0 gives
    // 0.3003.
    const float f = std::max(farClip, n * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 1e-4f), n, f);
}

Camera* Camera::findMain(World& world) {
    Camera* firstActive = nullptr;
    for (auto* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        for (auto* c : o->getComponents<Camera>()) {
            if (!c->enabled()) continue;
            if (c->main) return c;
            if (!firstActive) firstActive = c;
        }
    }
    return firstActive;
}

Environment* Environment::find(World& world) {
    for (auto* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        if (auto* e = o->getComponent<Environment>(); e && e->enabled()) return e;
    }
    return nullptr;
}

}  // namespace vollary
