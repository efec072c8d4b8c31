#pragma once
// Small scene utilities: input readouts, a screen-size adjuster, a start-time switch-off and
// holders the scenes set up.
#include <string>

#include "engine/overlay/overlay.h"
#include "engine/scene/world.h"

namespace vollary {

// Shows how many fingers are on the screen: "Fingers N".
class FTouchDemo : public Component {
public:
    TextOverlay* fingersText = nullptr;
    void onFrame() override;
    VOLLARY_COMPONENT(FTouchDemo, fingersText)
};

// Shows the axis "Vertical" raw and smoothed on the text overlay of its own object.
class AxesGuiController : public Component {
public:
    void onStart() override;
    void onFrame() override;
    VOLLARY_COMPONENT(AxesGuiController)
};

// Holds the control aid the scene shows.
class ControlAidManager : public Component {
public:
    SceneObject* aid = nullptr;
    VOLLARY_COMPONENT(ControlAidManager, aid)
};

// Switches its own object off when the scene starts (guides that help only when building it).
class DeactivateAtStart : public Component {
public:
    void onStart() override;
    VOLLARY_COMPONENT(DeactivateAtStart)
};

// Holds the scale and the count of high-resolution screenshots.
class HiResScreenShots : public Component {
public:
    int superSize = 1;

private:
    int screenshotCount = 0;

public:
    VOLLARY_COMPONENT(HiResScreenShots, superSize, screenshotCount)
};

// On a landscape screen keeps the image overlay of its own object to the middle half of the width.
class AdventureTextureSizeAdjuster : public Component {
public:
    void onStart() override;
    VOLLARY_COMPONENT(AdventureTextureSizeAdjuster)
};

// Shows "Loaded: True" once the scene with index 1 has been loaded, "Loaded: False" until then.
class LoadedTextScript : public Component {
public:
    void onFrame() override;
    void onSceneLoaded(int sceneIndex) override;

private:
    bool loaded = false;

public:
    VOLLARY_COMPONENT(LoadedTextScript, loaded)
};

// A float as the game writes it in texts: up to 7 significant digits, no trailing zeros.
std::string floatText(float value);

}  // namespace vollary
