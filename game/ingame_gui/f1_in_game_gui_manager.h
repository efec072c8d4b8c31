#pragma once
// The adventure in-game menus on the bird: the pause window, and once the bird has stopped either
// the level-completed window (which records the level as completed and offers "Next Level", or
// "Try again" on the last level) or the game-over window with "Try again".
#include "game/ingame_gui/in_game_menus.h"
#include "game/shell/siblings.h"

namespace vollary {

class F1InGameGUIManager : public InGameMenus {
public:
    void drawMenu(int windowID) override;

    VOLLARY_COMPONENT(F1InGameGUIManager, showMenu, showPause, menuBoxWidthProportion, menuBoxHeightProportion,
                      InGameMenuSkin, InGameMenuTitleSkin, InGameMenuTryAgainSkin, timeToShowAchievement, drawStar,
                      achievementGUI, starW, starH, keyboardHelper, mainCamera, inGameStatusObject, achievementsToShow,
                      achievementShowing, showAchievementTimeMark)
};

static_assert(F1InGameGUIManager::staticClassName() == kAdventureSiblings.menus);

}  // namespace vollary
