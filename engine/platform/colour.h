#pragma once
// RGB <-> HSV (hue, saturation, value/brightness), all components in [0, 1].
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vollary {

using Colour = glm::vec4;  // r, g, b, a

struct Hsv {
    float h = 0, s = 0, v = 0;
};

Hsv rgbToHsv(const glm::vec3& rgb);
glm::vec3 hsvToRgb(const Hsv& hsv);

}  // namespace vollary
