#pragma once
// What the arcade and the adventure in-game menus share: the pause window, the window shown once the
// bird has stopped, held Escape on that window, and the queue of achievement pop-ups. A twin says
// only what its stopped-bird window holds (drawMenu) and declares the fields under its own name.
//
// Sizes come from the skins as they are (the start menu's style pass sizes them); only the two
// window proportions are read here.
#include <list>

#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "game/records/achievement.h"
#include "game/shell/pausable.h"
#include "game/shell/stopped_bird_menu.h"

namespace vollary {

class InGameStatus;

class InGameMenus : public Component, public Pausable, public AchievementAnnouncer, public StoppedBirdMenu {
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

    // The name of the style of InGameMenuSkin that draws the windows' panel, when the skin has one;
    // otherwise the skin's window style is used.
    static constexpr const char* kWindowPanelStyle = "InGameWindow";

    // The forward motion found the bird stopped: the stopped-bird window shows (showMenu).
    void raiseStoppedBirdMenu() override { showMenu = true; }
    // Queues a pop-up; it shows on a later frame.
    void showAchievement(Achievement* ach) override;
    // Stops the camera's music, asks for the start menu and drops the game-over request.
    void returnToMainMenu();
    void pause() override;
    void resume() override;

    // Window contents (the window number is not used).
    virtual void drawMenu(int windowID) = 0;
    void drawPause(int windowID);
    // Brings the current pop-up into view and fills its texts, unless it is in view already.
    void drawAchievement();

    void onFrame() override;
    void onGui() override;

    // Window rectangles for a screen, in whole pixels: the pause window centred, the stopped-bird
    // window in the upper part (top edge at a ninth of the free height).
    static GuiRect pauseWindowRect(int screenW, int screenH, int widthProportion, int heightProportion);
    static GuiRect menuWindowRect(int screenW, int screenH, int widthProportion, int heightProportion);

    // Read-only views for the tests and the pilot.
    const std::list<Achievement*>& queuedAchievements() const { return achievementsToShow; }
    const Achievement* currentAchievement() const { return achievementShowing; }

protected:
    // "Try Zintaro", on every platform but Android.
    void drawCrossPromotion();
    void useSkin(GuiSkin* skin);
    void drawPauseCentred(int windowID);
    void drawMenuCentred(int windowID);
    // Buttons and labels of the menus take the window's width, so captions centre in it.
    static GuiOptions wide();
    InGameStatus* pauseBroadcaster() const;

    std::list<Achievement*> achievementsToShow;
    Achievement* achievementShowing = nullptr;
    float showAchievementTimeMark = 0;
};

}  // namespace vollary
