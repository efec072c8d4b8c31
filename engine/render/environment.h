#pragma once
// The look of a scene around its objects: a procedural sky gradient, hemisphere ambient light
// and distance fog. One per scene; without one the camera's background colour sets the sky.
#include "engine/platform/colour.h"
#include "engine/scene/component.h"

namespace vollary {

class World;

class Environment : public Component {
public:
    bool sky = true;
    Colour skyTop{0.36f, 0.58f, 0.86f, 1.f};
    Colour skyHorizon{0.86f, 0.91f, 0.96f, 1.f};
    // Ambient light from above (sky) and from below (ground), blended by the surface normal.
    Colour ambientSky{0.50f, 0.56f, 0.66f, 1.f};
    Colour ambientGround{0.30f, 0.28f, 0.26f, 1.f};
    float ambientIntensity = 1.f;
    bool fog = true;
    Colour fogColour{0.86f, 0.91f, 0.96f, 1.f};
    float fogStart = 40.f;
    float fogEnd = 160.f;

    // The first active one, or null.
    static Environment* find(World& world);

    VOLLARY_COMPONENT(Environment, sky, skyTop, skyHorizon, ambientSky, ambientGround, ambientIntensity, fog, fogColour,
                      fogStart, fogEnd)
};

}  // namespace vollary
