/*
 * Fits on-screen texts to the screen width and moves the pop-up's object out of view shortly after
 * the scene begins.
 */
#include "game/ingame_gui/in_game_gui_helpers.h"

#include "engine/runtime/engine.h"

namespace vollary {

// Integer division drops the fraction: a width of 1080 gives 38 here and 36 for the two sizes
// below.
int achievementTitleFontSize(int screenWidth) { return screenWidth / 28; }
int achievementDescriptionFontSize(int screenWidth) { return screenWidth / 30; }
int helpFontSize(int screenWidth) { return screenWidth / 30; }

void InGameGUIStyleAdjuster::setStyles() {
    auto* text = object().getComponent<TextOverlay>();
    if (!text) return;
    const int width = engine().platform().screenWidth();
    // The object's name picks the size, so renaming either text object in the scene would leave
    // its font size untouched.
    const std::string& name = object().name();
    if (name == "AchievementTitleText") text->fontSize = achievementTitleFontSize(width);
    else if (name == "AchievementDescriptionText") text->fontSize = achievementDescriptionFontSize(width);
}

void HelpGUIManager::onStart() {
    // The text is looked up once here; setStyle does nothing while it is null.
    guitext = object().getComponent<TextOverlay>();
    setStyle();
}

void HelpGUIManager::setStyle() {
    if (guitext) guitext->fontSize = helpFontSize(engine().platform().screenWidth());
}

void HideAchievementOn3Frame::onFrame() {
    ++frame;
    // The counter runs on past 3, so the lift happens once. The in-game menus later undo it by
    // moving the pop-up down by the same 1 unit.
    if (frame != 3) return;
    glm::vec3 p = object().position();
    p.y += 1.f;
    object().setPosition(p);
}

}  // namespace vollary
