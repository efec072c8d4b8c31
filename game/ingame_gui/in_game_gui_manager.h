#pragma once
// The arcade in-game menus on the bird: the game-over request raised by the forward motion, the
// pause state, and the queue of achievement pop-ups. (The windows themselves are drawn elsewhere.)
#include <list>

#include "engine/gui/gui_fields.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "game/records/achievement.h"
#include "game/shell/pausable.h"

namespace vollary {

class InGameGUIManager : public Component, public Pausable, public AchievementAnnouncer {
public:
    bool showMenu = false;
    bool showPause = false;
    int menuBoxWidthProportion = 0;
    int menuBoxHeightProportion = 0;
    GuiSkin* InGameMenuSkin = nullptr;
    GuiSkin* InGameMenuTitleSkin = nullptr;
    GuiSkin* InGameMenuTryAgainSkin = nullptr;
    float timeToShowAchievement = 0;
    ImageHandle drawStar;
    SceneObject* achievementGUI = nullptr;
    int starW = 100;
    int starH = 100;
    SceneObject* keyboardHelper = nullptr;
    Camera* mainCamera = nullptr;
    SceneObject* inGameStatusObject = nullptr;

    void showAchievement(Achievement* ach) override { achievementsToShow.push_back(ach); }
    void pause() override {
        if (!showMenu) showPause = true;
    }
    void resume() override {
        if (!showMenu) showPause = false;
    }

private:
    std::list<Achievement*> achievementsToShow;
    Achievement* achievementShowing = nullptr;
    float showAchievementTimeMark = 0;

public:
    VOLLARY_COMPONENT(InGameGUIManager, showMenu, showPause, menuBoxWidthProportion, menuBoxHeightProportion,
                      InGameMenuSkin, InGameMenuTitleSkin, InGameMenuTryAgainSkin, timeToShowAchievement, drawStar,
                      achievementGUI, starW, starH, keyboardHelper, mainCamera, inGameStatusObject,
                      achievementsToShow, achievementShowing, showAchievementTimeMark)
};

}  // namespace vollary
