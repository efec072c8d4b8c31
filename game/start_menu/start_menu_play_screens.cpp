// The start menu's way into a flight: the main menu, game mode, level selection and adventure launcher.
#include "game/start_menu/start_menu_gui_manager.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/replays/run_keeper.h"
#include "game/shell/settings_keys.h"

namespace vollary {

// ---- Main menu ------------------------------------------------------------------------------

void StartMenuGuiManager::drawMainMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    const PlatformKind platform = e.platform().kind();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("Vollary");
    useSkin(InGameMenuSkin);
    if (gui.button("Start Game")) menu = "GameMode";
    gui.beginHorizontal();
    if (gui.button("Options")) menu = "Options";
    if (gui.button("About")) menu = "About";
    gui.endHorizontal();
    if (gui.button("Achievements")) menu = "Achievements";
    if (platform != PlatformKind::Android) {
        if (gui.button("Try Zintaro")) openLink(aboutCredits.siblingPageFor(platform));
    }
    const std::string ranking = "Ranking (" + std::to_string(e.settings().getInt(keys::Tubes, 0)) + ")";
    if (gui.button(ranking)) {
        menu = "Ranking";
        syncGameWithServer();
        loadRanking();
    }
    if (platform != PlatformKind::WinStoreX86 && platform != PlatformKind::WinStoreX64) {
        if (gui.button("Exit")) e.platform().quit();
    }
    gui.endVertical();
}

// ---- Game mode, level selection, launcher ---------------------------------------------------

void StartMenuGuiManager::drawGameModeMenu(int) {
    Gui& gui = engine().gui();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("\nSelect Game Mode\n");
    useSkin(InGameMenuSkin);
    gui.label("Arcade Mode (classic)");
    if (primaryButton(InGameMenuSkin, "Play Arcade")) engine().loadScene("Zintaro");
    gui.label("Adventure Mode (new)");
    if (gui.button("Play Adventure")) menu = "SelectLevel";
    // The best arcade run, played again in the flight scene; nothing it does is kept. A file the
    // game cannot play says why under the button.
    if (auto best = replays::bestArcadeRunFile(engine())) {
        if (gui.button("Watch best run")) watchMessage = engine().platform().watchReplay(*best);
        if (!watchMessage.empty()) gui.label(watchMessage);
    }
    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "Main";
    gui.endVertical();
}

void StartMenuGuiManager::drawSelectLevelMenu(int) {
    Gui& gui = engine().gui();
    // The grid is always drawn with nothing highlighted, so a value left from an earlier visit
    // cannot open the launcher by itself.
    int previous = levelSelection;
    if (levelSelection >= 0) {
        levelSelection = -1;
        previous = -1;
    }
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("\nSelect Level\n");
    useSkin(StartMenuSelectLevelSkin);
    adventureScrollPosition = gui.beginScrollView(adventureScrollPosition);
    // Locked levels read as locked already here; a click on one still opens its launcher, which
    // says so.
    std::vector<bool> locked(LevelNames.size());
    for (size_t k = 0; k < locked.size(); ++k) locked[k] = !levelUnlocked(static_cast<int>(k));
    levelSelection = gui.selectionGrid(levelSelection, LevelNames, 3, gui.currentSkin().button, {}, locked);
    gui.endScrollView();
    if (levelSelection != previous) {
        menu = "AventureLauncher";
        engine().log().write("Level selection: " + std::to_string(levelSelection));
    }
    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "GameMode";
    gui.endVertical();
}

bool StartMenuGuiManager::levelUnlocked(int i) const {
    if (i <= 0) return true;
    return engine().settings().getInt(keys::levelUnlocked(LevelNames[static_cast<size_t>(i - 1)]), 0) != 0;
}

int StartMenuGuiManager::launcherLevel() const {
    if (LevelNames.empty()) return -1;
    return std::clamp(levelSelection, 0, static_cast<int>(LevelNames.size()) - 1);
}

void StartMenuGuiManager::drawAventureLauncherMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    const int i = launcherLevel();
    if (LevelIntro) {
        if (i >= 0 && i < static_cast<int>(LevelTextures.size()))
            if (auto* overlay = LevelIntro->getComponent<ImageOverlay>())
                overlay->image = LevelTextures[static_cast<size_t>(i)];
        LevelIntro->setActive(true);
    }
    gui.beginVertical();
    useSkin(StartMenuSelectLevelTitleSkin);
    gui.label("\n");
    useSkin(BackButtonSkin);
    if (i >= 0) {
        const std::string& name = LevelNames[static_cast<size_t>(i)];
        if (!levelUnlocked(i)) {
            gui.label("Level " + name + " locked");
        } else if (primaryButton(BackButtonSkin, "Play " + name)) {
            if (LevelIntro) LevelIntro->setActive(false);
            e.loadScene(name);
        }
    }
    if (gui.button("Back")) {
        if (LevelIntro) LevelIntro->setActive(false);
        menu = "SelectLevel";
    }
    gui.endVertical();
}

}  // namespace vollary
