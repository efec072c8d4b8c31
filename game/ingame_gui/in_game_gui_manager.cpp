/*
 * Draws the arcade's game-over window in immediate mode: each button is drawn and its click
 * handled in the same call, and each skin applies to the controls after it.
 */
#include "game/ingame_gui/in_game_gui_manager.h"

#include <string>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/shell/settings_keys.h"
#include "game/shell/siblings.h"

namespace vollary {

void InGameGUIManager::drawMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    useSkin(InGameMenuTitleSkin);
    gui.label("Game Over", wide());
    useSkin(InGameMenuTryAgainSkin);
    if (gui.button("Try again", wide())) {
        // The run starts over in place; the scene is not reloaded.
        if (auto* h = sibling<FPlayerHorizontalMovement>(&object())) h->restartGame();
        // Closed even if no forward motion was found; a later stop of the bird raises it again.
        showMenu = false;
    }
    useSkin(InGameMenuSkin);
    if (gui.button("Back to main menu", wide())) returnToMainMenu();
    drawCrossPromotion();
    // Shows 0 until a best score has been stored.
    gui.label("Best Score: " + std::to_string(e.settings().getInt(keys::Tubes, 0)), wide());
}

}  // namespace vollary
