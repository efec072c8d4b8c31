/*
 * Runs the pop-ups, the windows and the way back to the start menu for both flight modes. Frame by
 * frame, onFrame moves achievements from a queue to a single current one, shows it by lowering one
 * shared object and raises that object when its time is up. onGui draws the windows from two
 * flags, showPause and showMenu, and leaves the second window's contents to the subclass's
 * drawMenu. The game-over window and the held Back button both wait for the current pop-up to go.
 */
#include "game/ingame_gui/in_game_menus.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/overlay/overlay.h"
#include "engine/runtime/engine.h"
#include "game/ingame_gui/links.h"
#include "game/shell/in_game_status.h"
#include "game/shell/siblings.h"

namespace vollary {
namespace {

void moveUp(SceneObject* o, float units) {
    if (!o) return;
    glm::vec3 p = o->position();
    p.y += units;
    o->setPosition(p);
}

void setChildText(SceneObject* popup, const char* child, const std::string& text) {
    SceneObject* o = popup ? popup->find(child) : nullptr;
    if (auto* t = o ? o->getComponent<TextOverlay>() : nullptr) t->text = text;
}

}  // namespace

// The queue keeps the bare pointer and frees nothing, so the achievement must outlive its pop-up;
// its texts are read only when the pop-up comes down.
void InGameMenus::showAchievement(Achievement* ach) { achievementsToShow.push_back(ach); }

void InGameMenus::returnToMainMenu() {
    if (mainCamera)
        if (auto* music = mainCamera->object().getComponent<AudioSource>()) music->stop();
    engine().loadScene("StartMenu");
    showMenu = false;
}

// A pause or resume only opens or closes the pause window; over the game-over window it changes
// nothing, so Escape presses there never stack the two windows.
void InGameMenus::pause() {
    if (!showMenu) showPause = true;
}

void InGameMenus::resume() {
    if (!showMenu) showPause = false;
}

void InGameMenus::onFrame() {
    Engine& e = engine();
    // Held, not only pressed: a press that began while a pop-up was showing counts once it is gone.
    if (!achievementShowing && achievementsToShow.empty() && showMenu && !showPause && e.input().button("Back"))
        returnToMainMenu();

    const float now = static_cast<float>(e.time().time);
    if (achievementShowing) {
        // The mark is set when the achievement leaves the queue, so with a mark of 10 and a time
        // of 3 the pop-up goes on the first frame past 13.
        if (now > showAchievementTimeMark + timeToShowAchievement) {
            achievementShowing = nullptr;
            moveUp(achievementGUI, 1.f);
        } else {
            drawAchievement();
        }
        // Leaving here starts the next queued achievement a frame later at the earliest, after the
        // object has gone back up.
        return;
    }
    if (!achievementsToShow.empty()) {
        achievementShowing = achievementsToShow.front();
        achievementsToShow.pop_front();
        showAchievementTimeMark = now;
    }
}

void InGameMenus::drawAchievement() {
    // The object's height tells whether the pop-up is already down: parked at 1.5 it gets its
    // texts and drops to 0.5, and later frames stop here until onFrame lifts it back. The parked
    // height must lie above 1 and no higher than 2, or it would never drop or would drop more than
    // once.
    if (!achievementGUI || achievementGUI->position().y <= 1.f) return;
    const std::string title = achievementShowing ? achievementShowing->title : std::string();
    const std::string subtitle = achievementShowing ? achievementShowing->subtitle : std::string();
    setChildText(achievementGUI, "AchievementTitleText", title);
    setChildText(achievementGUI, "AchievementDescriptionText", subtitle);
    moveUp(achievementGUI, -1.f);
}

// Integer division drops the fractions: an 800 by 600 screen with proportions 50 and 40 gives a
// 400 by 240 window at x 200, y 180.
GuiRect InGameMenus::pauseWindowRect(int screenW, int screenH, int widthProportion, int heightProportion) {
    const int w = screenW * widthProportion / 100;
    const int h = screenH * heightProportion / 100;
    return {static_cast<float>((screenW - w) / 2), static_cast<float>((screenH - h) / 2), static_cast<float>(w),
            static_cast<float>(h)};
}

GuiRect InGameMenus::menuWindowRect(int screenW, int screenH, int widthProportion, int heightProportion) {
    GuiRect r = pauseWindowRect(screenW, screenH, widthProportion, heightProportion);
    // For that same screen the 360 free pixels put the top edge at 40.
    r.y = static_cast<float>((screenH - static_cast<int>(r.h)) / 9);
    return r;
}

void InGameMenus::onGui() {
    Engine& e = engine();
    Gui& gui = e.gui();
    useSkin(InGameMenuSkin);
    const int sw = e.platform().screenWidth(), sh = e.platform().screenHeight();
    const GuiStyle* panel = InGameMenuSkin ? InGameMenuSkin->findStyle(kWindowPanelStyle) : nullptr;
    auto open = [&](const GuiRect& rect, void (InGameMenus::*contents)(int)) {
        auto fn = [this, contents](int id) { (this->*contents)(id); };
        if (panel) gui.window(0, rect, fn, "", *panel);
        else gui.window(0, rect, fn, "");
    };
    if (showPause)
        open(pauseWindowRect(sw, sh, menuBoxWidthProportion, menuBoxHeightProportion), &InGameMenus::drawPauseCentred);
    // A current pop-up holds the game-over window back.
    if (showMenu && !achievementShowing)
        open(menuWindowRect(sw, sh, menuBoxWidthProportion, menuBoxHeightProportion), &InGameMenus::drawMenuCentred);
}

// The column stands in the middle of the window's height, whatever room the window leaves.
void InGameMenus::drawPauseCentred(int windowID) {
    Gui& gui = engine().gui();
    gui.flexibleSpace();
    drawPause(windowID);
    gui.flexibleSpace();
}

void InGameMenus::drawMenuCentred(int windowID) {
    Gui& gui = engine().gui();
    gui.flexibleSpace();
    drawMenu(windowID);
    gui.flexibleSpace();
}

void InGameMenus::drawPause(int) {
    Gui& gui = engine().gui();
    useSkin(InGameMenuTitleSkin);
    gui.label("Pause", wide());
    useSkin(InGameMenuSkin);
    if (gui.button("Resume", wide())) {
        if (InGameStatus* status = pauseBroadcaster()) status->resume();
        // Cleared here too, so the window closes even when no InGameStatus is found.
        showPause = false;
    }
    if (gui.button("Back to main menu", wide())) returnToMainMenu();
}

void InGameMenus::drawCrossPromotion() {
    Engine& e = engine();
    const PlatformKind platform = e.platform().kind();
    if (platform == PlatformKind::Android) return;
    if (e.gui().button("Try Zintaro", wide()))
        e.platform().openAddress(std::string(links::tryZintaroAddress(platform)));
}

void InGameMenus::useSkin(GuiSkin* skin) { engine().gui().setSkin(skin); }

GuiOptions InGameMenus::wide() { return GuiOptions::expand(true, false); }

InGameStatus* InGameMenus::pauseBroadcaster() const { return sibling<InGameStatus>(inGameStatusObject); }

}  // namespace vollary
