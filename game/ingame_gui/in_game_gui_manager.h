#pragma once
// The arcade in-game menus on the bird: the pause window, the game-over window raised by the
// forward motion (showMenu) with "Try again", the way back to the start menu, the sibling game and
// the best score, and the achievement pop-ups shown one after another.
#include "game/ingame_gui/in_game_menus.h"
#include "game/shell/siblings.h"

namespace vollary {

class InGameGUIManager : public InGameMenus {
public:
    void drawMenu(int windowID) override;

    VOLLARY_COMPONENT(InGameGUIManager, showMenu, showPause, menuBoxWidthProportion, menuBoxHeightProportion,
                      InGameMenuSkin, InGameMenuTitleSkin, InGameMenuTryAgainSkin, timeToShowAchievement, drawStar,
                      achievementGUI, starW, starH, keyboardHelper, mainCamera, inGameStatusObject, achievementsToShow,
                      achievementShowing, showAchievementTimeMark)
};

static_assert(InGameGUIManager::staticClassName() == kArcadeSiblings.menus);

}  // namespace vollary
