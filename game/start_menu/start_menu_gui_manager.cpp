// The start menu: its hooks, the screen switch and the helpers every screen uses. The screens are
// drawn in start_menu_play_screens.cpp, start_menu_ranking_screens.cpp and start_menu_info_screens.cpp;
// the style pass in start_menu_styles.cpp.
#include "game/start_menu/start_menu_gui_manager.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/shell/game_config.h"
#include "game/shell/settings_keys.h"
#include "game/start_menu/star_menu_ambience.h"

namespace vollary {

// ---- Engine hooks ---------------------------------------------------------------------------

void StartMenuGuiManager::onCreate() {
    // Remembers an earlier game-services sign-in; nothing connects to the services yet.
    (void)engine().settings().getInt(keys::GPGAuthenticated, 0);
    connectGooglePlayGames();
}

void StartMenuGuiManager::onStart() {
    Engine& e = engine();
    AchievementStartLayaout = GuiOptions::fixed(static_cast<float>(starW), static_cast<float>(starH));
    // The comparison is strict, so a square screen counts as not wide.
    ScreenIsWide = e.platform().screenWidth() > e.platform().screenHeight();
    SOrientation = e.platform().orientation();
    setStyles();
    nickString = e.settings().getString(keys::Nick, keys::DefaultNick);
    // The observer exists from the start in the REQUEST state, though no download has been asked
    // for. Opening the ranking or picking a tab replaces it through loadRanking.
    RankingObserverObject = std::make_shared<RankingObserver>();
    RankingObserverObject->State = RankingObserver::REQUEST;
    RanConnector = nullptr;
    // The connector is looked up before syncGameWithServer, which uses it. If no object carries
    // the tag, RanConnector stays null and the code that uses it skips its server calls.
    if (SceneObject* o = e.world().findWithTag(QuovaRankingConnector::kTag))
        RanConnector = o->getComponent<QuovaRankingConnector>();
    syncGameWithServer();

    // A level name left in this static field makes the menu open on the launcher for the level
    // after it. An empty name leaves the menu on the screen it already had.
    if (AdventureInfo::LevelThatWantsNextToBeLaunched.empty()) return;
    menu = "AventureLauncher";
    const auto it = std::find(LevelNames.begin(), LevelNames.end(), AdventureInfo::LevelThatWantsNextToBeLaunched);
    const int index = it == LevelNames.end() ? -1 : static_cast<int>(it - LevelNames.begin());
    // With five levels, finishing the third (index 2) selects 3, the fourth. Finishing the last
    // gives 5, which launcherLevel brings back to 4. A name that is not in the list has index -1
    // and so selects 0, the first level.
    levelSelection = index + 1;
    // Cleared once used, so the next visit to the menu does not jump to the launcher again.
    AdventureInfo::LevelThatWantsNextToBeLaunched.clear();
}

// A window resized (or a browser later) is sized like a new start: the style pass for the new
// size, whether or not the orientation turned.
void StartMenuGuiManager::onScreenResized() {
    Engine& e = engine();
    AchievementStartLayaout = GuiOptions::fixed(static_cast<float>(starW), static_cast<float>(starH));
    // Storing the new orientation here keeps the next onGui from seeing a turn and running the
    // style pass a second time.
    SOrientation = e.platform().orientation();
    setStyles();
    ScreenIsWide = e.platform().screenWidth() > e.platform().screenHeight();
}

void StartMenuGuiManager::onFrame() {
    Input& in = engine().input();
    if (menu == kControlsMenu && !keyBeingChosen.empty()) {
        takeChosenKey();
    } else if (in.buttonDown("Back") && menu == kControlsMenu) {
        menu = "Options";
    } else if (in.buttonDown("Back")) {
        if (menu == "Options" || menu == "About" || menu == "Achievements" || menu == "Help" || menu == "Ranking" ||
            menu == "GameMode") {
            if (menu == "Help" && helpTexture) helpTexture->object().setActive(false);
            menu = "Main";
        } else if (menu == "Change my nick") {
            menu = "Ranking";
        } else if (menu == "Main") {
            engine().platform().quit();
        }
    }

    // The help picture closes at the first touch that begins after a frame without touches.
    const int touches = in.touchCount();
    if (menu == "Help" && touches == 0) {
        helpStable = true;
    } else if (helpStable && menu == "Help" && touches > 0) {
        if (helpTexture) helpTexture->object().setActive(false);
        helpStable = false;
        menu = "Main";
    }

    if (chivatex) chivatex->text = "input: " + std::to_string(touches);
}

void StartMenuGuiManager::onGui() {
    Engine& e = engine();
    Gui& gui = e.gui();
    const Platform& p = e.platform();
    if (p.orientation() != SOrientation) {
        SOrientation = p.orientation();
        setStyles();
        ScreenIsWide = p.screenWidth() > p.screenHeight();
    }
    useSkin(InGameMenuSkin);

    const int sw = p.screenWidth(), sh = p.screenHeight();
    const int w = sw * wProportion / 100;
    const int h = ScreenIsWide ? sh : sh * hProportion / 100;
    const GuiRect rect{static_cast<float>((sw - w) / 2), static_cast<float>((sh - h) / 2), static_cast<float>(w),
                       static_cast<float>(h)};

    using Routine = void (StartMenuGuiManager::*)(int);
    Routine routine = nullptr;
    if (menu == "Main") routine = &StartMenuGuiManager::drawMainMenu;
    else if (menu == "Options") routine = &StartMenuGuiManager::drawOptionsMenu;
    else if (menu == "About") routine = &StartMenuGuiManager::drawAboutMenu;
    else if (menu == "Achievements") routine = &StartMenuGuiManager::drawAchievementsMenu;
    else if (menu == "Help") routine = &StartMenuGuiManager::drawHelpMenu;
    else if (menu == "Ranking") routine = &StartMenuGuiManager::drawRankingMenu;
    else if (menu == "Change my nick") routine = &StartMenuGuiManager::drawChangeNickMenu;
    else if (menu == "GameMode") routine = &StartMenuGuiManager::drawGameModeMenu;
    else if (menu == "AventureLauncher") routine = &StartMenuGuiManager::drawAventureLauncherMenu;
    else if (menu == "SelectLevel") routine = &StartMenuGuiManager::drawSelectLevelMenu;
    else if (menu == kControlsMenu) routine = &StartMenuGuiManager::drawControlsMenu;
    if (!routine) return;
    gui.window(
        0, rect, [this, routine](int id) { (this->*routine)(id); }, "");
}

// ---- Helpers --------------------------------------------------------------------------------

// The button that starts a flight: the skin's button with the backgrounds of its "PrimaryButton"
// style when the skin has one, so it stands out in its own colour at the sizes of the style pass.
bool StartMenuGuiManager::primaryButton(GuiSkin* skin, const std::string& caption) {
    Gui& gui = engine().gui();
    const GuiStyle* primary = skin ? skin->findStyle(kPrimaryButtonStyle) : nullptr;
    // Without the extra style this draws a plain button in the current skin, not in `skin`, so
    // callers make the same skin current first.
    if (!primary) return gui.button(caption);
    // The style is copied so that the replaced states affect this one button. Each state is taken
    // whole, its text colour included, while font size and fixed height still come from the skin's
    // button.
    GuiStyle style = skin->button;
    style.normal = primary->normal;
    style.hover = primary->hover;
    style.active = primary->active;
    return gui.button(caption, style);
}

void StartMenuGuiManager::openLink(const std::string& address) {
    // Only the fixed web and mail addresses of the credits reach the system; a link the system
    // cannot open is ignored.
    if (isOpenableAddress(address)) engine().platform().openAddress(address);
}

void StartMenuGuiManager::useSkin(GuiSkin* skin) { engine().gui().setSkin(skin); }

StarMenuMusicManager* StartMenuGuiManager::musicManager() const {
    // The music manager is expected on the same object as this menu and is looked up on each call.
    // The result can be null, which the options screen checks.
    return object().getComponent<StarMenuMusicManager>();
}

}  // namespace vollary
