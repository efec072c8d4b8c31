#pragma once
// The game's GUI skins. Skins live in the Gui for the whole process (Gui::skin), so each gets its look
// once, when it is first made, whichever scene makes it; sizes are set apart from the look (the start
// menu's style pass, or sizeInGameSkins for a flight scene opened first).
//
//   GuiSkin& menu = vollarySkin(engine.gui(), skins::InGameMenu);   // made with its look
//   InGameSkins s = prepareInGameSkins(engine.gui(), 1080, 1920);   // the three in-game skins, sized
#include <string_view>

#include "engine/gui/gui.h"

namespace vollary {

namespace skins {
inline constexpr std::string_view InGameMenu = "InGameMenuSkin";
inline constexpr std::string_view InGameMenuTitle = "InGameMenuTitleSkin";
inline constexpr std::string_view InGameMenuTryAgain = "InGameMenuTryAgainSkin";
// The style of InGameMenuSkin that draws the in-game windows' panel (the skin's own window style
// stays bare: the start menu's pictures show through its window).
inline constexpr std::string_view InGameWindowStyle = "InGameWindow";
}  // namespace skins

// The process-wide skin `name`; the first call in the process gives it the game's look for that name
// (an unknown name keeps the default look).
GuiSkin& vollarySkin(Gui& gui, std::string_view name);

// Applies the look of a skin by its name (colours, faces, backgrounds, alignment, padding and margins;
// never a font size or a fixed size). Repeating it changes nothing.
void applySkinLook(GuiSkin& skin);
// The look of every menu skin with buttons: blue rounded buttons, bold captions, no window panel.
void menuSkinLook(GuiSkin& skin);

struct InGameSkins {
    GuiSkin* menu = nullptr;
    GuiSkin* title = nullptr;
    GuiSkin* tryAgain = nullptr;
};

// The font sizes the start menu's style pass gives the in-game skins, from the shorter screen side a:
// menu buttons a/11; menu labels, toggles and text fields a/10; titles a/11; "Try again" a/9.
void sizeInGameSkins(const InGameSkins& s, int shortSide);
bool inGameSkinsSized(const InGameSkins& s);

// Padding and margins of the in-game-only styles (the window panel, the titles, "Try again") for the
// shorter screen side, so small screens keep room for the text. The shared menu buttons take theirs
// from fitMenuSpacing.
void fitInGameSpacing(const InGameSkins& s, int shortSide);

// Padding and margins of a menu skin's buttons, labels and window for the shorter screen side. The
// fonts grow with the short side, so the room around them does too: with fixed pixels the tallest
// start-menu screens (the main menu's seven rows, the game mode screen's three-line title, two
// labels, two buttons and "Back") ran out of a landscape window as high as the screen on small and
// common desktop screens. Toggles keep what the style pass gives them.
void fitMenuSpacing(GuiSkin& skin, int shortSide);

// The three in-game skins with their in-game look in place (also when the start menu made them), and
// sized for this screen when nothing has sized them yet; the menu's and the in-game spacing fit this
// screen.
InGameSkins prepareInGameSkins(Gui& gui, int screenWidth, int screenHeight);

// How much of the screen the in-game windows take, in percent of its width and height: on a portrait
// screen the width is the short side and the captions need most of it; on a landscape screen the
// fonts follow the height, so the window takes most of that.
struct WindowProportions {
    int width = 0, height = 0;
};
WindowProportions inGameWindowProportions(int screenWidth, int screenHeight);

// The achievement pop-up's panel behind its two texts.
ImageHandle achievementPanelImage(int width, int height);

}  // namespace vollary
