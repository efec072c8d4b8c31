#include "game/ingame_gui/f1_in_game_gui_manager.h"

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/adventure/f1_player_horizontal_movement.h"
#include "game/shell/game_config.h"
#include "game/shell/settings_keys.h"
#include "game/shell/siblings.h"

namespace vollary {

void F1InGameGUIManager::drawMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    const std::string scene = e.sceneName();
    auto* motion =
        object().getComponent<F1PlayerHorizontalMovement>();  // by type, as the level-completed test reads it
    const bool won = motion && motion->GetVictory();
    useSkin(InGameMenuTitleSkin);
    if (won) {
        gui.label("\nLevel completed\n", wide());
        // Written on every pass the window is drawn; completing a level unlocks the next one.
        e.settings().setInt(keys::levelUnlocked(scene), 1);
    } else {
        gui.label("Game Over", wide());
    }
    useSkin(InGameMenuTryAgainSkin);
    // A scene outside the list (a test scene) counts as before the last.
    const int p = ReadSceneNames::indexOf(scene).value_or(-1);
    const int n = static_cast<int>(ReadSceneNames::scenes.size());
    if (won && p < n - 1) {
        if (gui.button("Next Level", wide())) {
            AdventureInfo::LevelThatWantsNextToBeLaunched = scene;
            returnToMainMenu();
        }
    } else if (gui.button("Try again", wide())) {
        // The attempt starts over in place with a new obstacle order; the scene is not reloaded.
        if (auto* h = sibling<F1PlayerHorizontalMovement>(&object())) h->restartGame();
        showMenu = false;
    }
    useSkin(InGameMenuSkin);
    if (gui.button("Back to main menu", wide())) returnToMainMenu();
    drawCrossPromotion();
}

}  // namespace vollary
