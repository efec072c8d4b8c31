#pragma once
// The camera looks along its object's forward axis (+z rotated) with y up.
#include <glm/mat4x4.hpp>

#include "engine/platform/colour.h"
#include "engine/scene/component.h"

namespace vollary {

class World;

class Camera : public Component {
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.f;
    Colour backgroundColour{0.55f, 0.72f, 0.88f, 1.f};
    bool main = true;

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;

    // The active camera marked main (the first one created wins), else the first active camera.
    static Camera* findMain(World& world);

    VOLLARY_COMPONENT(Camera, fieldOfView, nearClip, farClip, backgroundColour, main)
};

}  // namespace vollary
