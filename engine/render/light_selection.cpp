/*
 * Prepares lights for the mesh shader in two steps. gatherShadedLights packs them once into the
 * shader's form, then lightsReaching picks indices into that list for each box. Those indices hold
 * only until the list is gathered again.
 */
#include "engine/render/light_selection.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>

#include "engine/render/light.h"
#include "engine/scene/scene_object.h"

namespace vollary {

void gatherShadedLights(const std::vector<Light*>& lights, std::vector<ShadedLight>& out) {
    out.clear();
    for (const Light* l : lights) {
        if (l->intensity <= 0.f) continue;
        ShadedLight s;
        // Negated because the shader wants the direction toward the light, not the way it shines.
        if (l->type == LightType::Directional) s.position = glm::vec4(-glm::normalize(l->object().forward()), 0.f);
        else s.position = glm::vec4(l->object().position(), 1.f);
        s.colour =
            glm::vec4(glm::vec3(l->colour.r, l->colour.g, l->colour.b) * l->intensity, std::max(l->range, 1e-3f));
        out.push_back(s);
    }
}

int lightsReaching(const std::vector<ShadedLight>& lights, const Bounds& box, LightPick& out) {
    int n = 0;
    for (size_t i = 0; i < lights.size() && n < kMaxShadedLights; ++i) {
        const ShadedLight& l = lights[i];
        if (l.position.w >= 0.5f) {
            const glm::vec3 p{l.position};
            // d runs from the nearest point of the box, and is zero inside it. For a box spanning
            // -1..1 and a light at x = 4 with range 3, 9 is within 9.018, so it stays.
            const glm::vec3 d = p - glm::clamp(p, box.min, box.max);
            // The shader's falloff reaches zero at the range; a hair of slack keeps rounding on the lit side.
            const float reach = l.colour.a * 1.001f;
            if (glm::dot(d, d) > reach * reach) continue;
        }
        out[static_cast<size_t>(n++)] = static_cast<uint16_t>(i);
    }
    return n;
}

}  // namespace vollary
