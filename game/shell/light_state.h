#pragma once
#include <string_view>

namespace vollary {

// A light switch on the bird that others may ask whether the lights are on (the camera's light modes).
class LightState {
public:
    virtual ~LightState() = default;
    virtual bool isLightsOn() const = 0;
};

// The class name of the early prototype's light switch, which the camera's light modes ask.
inline constexpr std::string_view kPrototypeLightSwitch = "LightChanger";

}  // namespace vollary
