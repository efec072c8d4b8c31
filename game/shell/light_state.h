#pragma once
#include <string_view>

namespace vollary {

class SceneObject;

// A light switch on the bird that others may ask whether the lights are on (the camera's light modes).
class LightState {
public:
    virtual ~LightState() = default;
    virtual bool isLightsOn() const = 0;
};

// The four objects every light switch flips, under the names both switches declare.
struct LightObjects {
    SceneObject* playerLights = nullptr;   // the bird's own lights, shown in the dark
    SceneObject* sceneryLights = nullptr;  // the scenery's light
    SceneObject* background = nullptr;     // the lit background
    SceneObject* particles = nullptr;      // shown in the dark
};

// The class name of the early prototype's light switch, which the camera's light modes ask.
inline constexpr std::string_view kPrototypeLightSwitch = "LightChanger";

}  // namespace vollary
