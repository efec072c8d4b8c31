#pragma once
// The lights of a frame as the mesh shader takes them, and which of them can reach one object. A
// point light adds exactly nothing past its range, so an object is shaded only with the lights that
// reach its box: the picture stays the same and far fewer lights are shaded per pixel.
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/bounds.h"

namespace vollary {

class Light;

constexpr int kMaxShadedLights = 8;

struct ShadedLight {
    glm::vec4 position{0.f};  // w = 0: the direction toward the light; w = 1: its position
    glm::vec4 colour{0.f};    // rgb already scaled by the intensity; a = the range
};

// The active lights that shine at all, in their order.
void gatherShadedLights(const std::vector<Light*>& lights, std::vector<ShadedLight>& out);

// The first kMaxShadedLights of `lights` that can light a point inside `box`: every directional
// light and every point light whose range reaches the box. Fills `out` with their indices and
// returns how many there are.
using LightPick = std::array<uint16_t, kMaxShadedLights>;
int lightsReaching(const std::vector<ShadedLight>& lights, const Bounds& box, LightPick& out);

}  // namespace vollary
