/*
 * Converts between RGB and HSV, with hue held as a fraction of a full turn, so each of the six
 * sectors between neighbouring primary and secondary colours is 1/6 wide.
 */
#include "engine/platform/colour.h"

#include <algorithm>
#include <cmath>

namespace vollary {

Hsv rgbToHsv(const glm::vec3& c) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    Hsv out;
    out.v = mx;
    out.s = mx > 0 ? d / mx : 0;
    // Greys and black leave with hue 0, before the divisions by d.
    if (d <= 0) return out;
    float h;
    // The added 6 keeps hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, so h is about
    // 0.917.
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
    else if (mx == c.g) h = (c.b - c.r) / d + 2.f;
    else h = (c.r - c.g) / d + 4.f;
    out.h = h / 6.f;
    return out;
}

glm::vec3 hsvToRgb(const Hsv& in) {
    // Hue wraps: 1.25 and -0.75 both act as 0.25.
    float h = in.h - std::floor(in.h);
    const float s = std::clamp(in.s, 0.f, 1.f);
    const float v = in.v;
    const float h6 = h * 6.f;
    const int i = static_cast<int>(h6) % 6;
    const float f = h6 - std::floor(h6);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

}  // namespace vollary
