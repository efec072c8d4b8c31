#pragma once
// Small components that fit the flight scenes' on-screen texts and the achievement pop-up to the
// device: the pop-up's two texts and the help text take sizes from the screen width, and the pop-up
// leaves the screen on its third frame, ready for the in-game menus to bring it down.
#include "engine/overlay/overlay.h"
#include "engine/scene/world.h"

namespace vollary {

// Font sizes of the pop-up's texts and the help text for a screen width, in whole pixels.
int achievementTitleFontSize(int screenWidth);        // width / 28
int achievementDescriptionFontSize(int screenWidth);  // width / 30
int helpFontSize(int screenWidth);                    // width / 30

// On "AchievementTitleText" or "AchievementDescriptionText": sizes the object's text at start, and
// again for the new width when the window is resized. On any other object it changes nothing.
class InGameGUIStyleAdjuster : public Component {
public:
    void setStyles();
    void onStart() override { setStyles(); }
    void onScreenResized() override { setStyles(); }

    VOLLARY_COMPONENT(InGameGUIStyleAdjuster)
};

// Sizes the help text on its own object at start, and again when the window is resized.
class HelpGUIManager : public Component {
public:
    TextOverlay* guitext = nullptr;

    void setStyle();
    void onStart() override;
    void onScreenResized() override { setStyle(); }

    VOLLARY_COMPONENT(HelpGUIManager, guitext)
};

// Lifts its object 1 screen unit up in the third frame it runs, whatever the frame times.
class HideAchievementOn3Frame : public Component {
public:
    void onFrame() override;

private:
    int frame = 0;

public:
    int frames() const { return frame; }

    VOLLARY_COMPONENT(HideAchievementOn3Frame, frame)
};

}  // namespace vollary
