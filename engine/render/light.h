#pragma once
// Lights. Directional lights shine along their object's forward axis (+z rotated); point lights
// fall off smoothly to zero at `range`.
#include "engine/platform/colour.h"
#include "engine/scene/component.h"

namespace vollary {

enum class LightType { Directional = 0, Point = 1 };

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Colour colour{1.f, 1.f, 1.f, 1.f};
    float intensity = 1.f;
    float range = 10.f;

    Light() = default;
    explicit Light(LightType t, const Colour& c = Colour(1.f), float i = 1.f, float r = 10.f)
        : type(t),
          colour(c),
          intensity(i),
          range(r) {}

    VOLLARY_COMPONENT(Light, type, colour, intensity, range)
};

}  // namespace vollary
