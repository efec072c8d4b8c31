#include "game/scenes/skins.h"

#include <algorithm>
#include <string>

namespace vollary {
namespace {

const glm::vec4 kText{0.97f, 0.97f, 1.f, 1.f};
const glm::vec4 kTitle{1.f, 0.85f, 0.25f, 1.f};

void setButtonBackgrounds(GuiStyle& b, const ImageHandle& normal, const ImageHandle& hover, const ImageHandle& active) {
    b.normal.background = b.onNormal.background = normal;
    b.hover.background = b.onHover.background = hover;
    b.active.background = b.onActive.background = active;
}

// Blue rounded buttons with bold light captions; the skin's window stays bare. The start menu draws
// every screen with this skin.

// What the in-game windows add to the menu skin: their panel, and captions that wrap instead of
// running out of a narrow window.
void inGameMenuAdditions(GuiSkin& s) {
    static const ImageHandle panel =
        Image::roundedRect("InGameWindowPanel", 64, 64, 22, {0.04f, 0.06f, 0.14f, 0.90f}, 4, {1.f, 0.85f, 0.25f, 1.f});
    GuiStyle& w = s.style(skins::InGameWindowStyle);
    w.name = std::string(skins::InGameWindowStyle);
    w.normal.background = w.onNormal.background = panel;
    w.hover.background = w.active.background = w.onHover.background = w.onActive.background = panel;
    w.border = {22, 22, 22, 22};
    w.padding = {20, 20, 18, 18};
    w.margin = {};
    w.alignment = Alignment::UpperCenter;
    w.wordWrap = false;
    w.stretchWidth = w.stretchHeight = false;
    w.fixedWidth = w.fixedHeight = 0;
    w.setTextColor(kText);
    s.button.wordWrap = true;
    s.label.wordWrap = true;
    // In the house bold face a caption at a ninth of the short side (e.g. "Back to main menu") is
    // nearly as wide as a phone held upright; the regular face keeps it on one line there.
    s.button.font = FontFace::Regular;
}

// Gold bold headings, centred.
void titleLook(GuiSkin& s) {
    s.label.font = FontFace::Bold;
    s.label.alignment = Alignment::MiddleCenter;
    s.label.wordWrap = true;
    s.label.margin = {8, 8, 4, 10};
    s.label.setTextColor(kTitle);
}

// The button that starts the next run stands out in green.
void tryAgainLook(GuiSkin& s) {
    menuSkinLook(s);
    static const ImageHandle button =
        Image::roundedRect("TryAgainButton", 48, 48, 14, {0.14f, 0.52f, 0.24f, 0.97f}, 3, {0.88f, 1.f, 0.9f, 1.f});
    static const ImageHandle hover =
        Image::roundedRect("TryAgainButtonHover", 48, 48, 14, {0.18f, 0.56f, 0.30f, 0.97f}, 3, {1.f, 1.f, 1.f, 1.f});
    static const ImageHandle active = Image::roundedRect("TryAgainButtonActive", 48, 48, 14,
                                                         {0.10f, 0.46f, 0.20f, 0.97f}, 3, {0.88f, 1.f, 0.9f, 1.f});
    setButtonBackgrounds(s.button, button, hover, active);
    s.button.padding = {18, 18, 12, 12};
    s.button.margin = {8, 8, 10, 10};
    s.button.wordWrap = true;
}

}  // namespace

void menuSkinLook(GuiSkin& s) {
    static const ImageHandle button =
        Image::roundedRect("MenuButton", 48, 48, 14, {0.16f, 0.42f, 0.72f, 0.95f}, 3, {0.9f, 0.95f, 1.f, 1.f});
    static const ImageHandle hover =
        Image::roundedRect("MenuButtonHover", 48, 48, 14, {0.22f, 0.52f, 0.84f, 0.95f}, 3, {1.f, 1.f, 1.f, 1.f});
    static const ImageHandle active =
        Image::roundedRect("MenuButtonActive", 48, 48, 14, {0.10f, 0.30f, 0.55f, 0.95f}, 3, {0.9f, 0.95f, 1.f, 1.f});
    setButtonBackgrounds(s.button, button, hover, active);
    s.button.border = {14, 14, 14, 14};
    s.button.padding = {16, 16, 10, 10};
    s.button.margin = {8, 8, 8, 8};
    s.button.font = FontFace::Bold;
    s.button.alignment = Alignment::MiddleCenter;
    s.button.setTextColor(kText);
    s.window.normal.background = nullptr;
    s.window.onNormal.background = nullptr;
    s.label.alignment = Alignment::MiddleCenter;
    s.label.setTextColor(kText);
    s.toggle.setTextColor(kText);
    // The button that starts a flight stands out in green.
    static const ImageHandle go =
        Image::roundedRect("PlayButton", 48, 48, 14, {0.14f, 0.52f, 0.24f, 0.97f}, 3, {0.88f, 1.f, 0.9f, 1.f});
    static const ImageHandle goHover =
        Image::roundedRect("PlayButtonHover", 48, 48, 14, {0.18f, 0.56f, 0.30f, 0.97f}, 3, {1.f, 1.f, 1.f, 1.f});
    static const ImageHandle goActive =
        Image::roundedRect("PlayButtonActive", 48, 48, 14, {0.10f, 0.46f, 0.20f, 0.97f}, 3, {0.88f, 1.f, 0.9f, 1.f});
    GuiStyle& primary = s.style("PrimaryButton");
    primary.name = "PrimaryButton";
    primary.normal.background = primary.onNormal.background = go;
    primary.hover.background = primary.onHover.background = goHover;
    primary.active.background = primary.onActive.background = goActive;
    primary.normal.textColor = primary.hover.textColor = primary.active.textColor = kText;
    // A long caption wraps beside its box instead of running out of a narrow window.
    s.toggle.wordWrap = true;
    s.textField.font = FontFace::Bold;
    s.textField.alignment = Alignment::MiddleCenter;
}

void applySkinLook(GuiSkin& skin) {
    if (skin.name == skins::InGameMenu) {
        menuSkinLook(skin);
        inGameMenuAdditions(skin);
    } else if (skin.name == skins::InGameMenuTitle) {
        titleLook(skin);
    } else if (skin.name == skins::InGameMenuTryAgain) {
        tryAgainLook(skin);
    }
}

GuiSkin& vollarySkin(Gui& gui, std::string_view name) {
    const bool fresh = !gui.hasSkin(name);
    GuiSkin& s = gui.skin(name);
    if (fresh) applySkinLook(s);
    return s;
}

void sizeInGameSkins(const InGameSkins& s, int shortSide) {
    const int a = shortSide;
    if (s.menu) {
        s.menu->button.fontSize = a / 11;
        s.menu->label.fontSize = a / 10;
        s.menu->toggle.fontSize = a / 10;
        s.menu->textField.fontSize = a / 10;
    }
    if (s.title) s.title->label.fontSize = a / 11;
    if (s.tryAgain) s.tryAgain->button.fontSize = a / 9;
}

bool inGameSkinsSized(const InGameSkins& s) {
    return s.menu && s.title && s.tryAgain && s.menu->button.fontSize > 0 && s.title->label.fontSize > 0 &&
           s.tryAgain->button.fontSize > 0;
}

InGameSkins prepareInGameSkins(Gui& gui, int screenWidth, int screenHeight) {
    InGameSkins s;
    s.menu = &vollarySkin(gui, skins::InGameMenu);
    s.title = &gui.skin(skins::InGameMenuTitle);
    s.tryAgain = &gui.skin(skins::InGameMenuTryAgain);
    // The start menu may have made these; the in-game parts of the look are ours either way. The
    // start menu draws with the menu skin too, so only its in-game additions are laid over it.
    inGameMenuAdditions(*s.menu);
    applySkinLook(*s.title);
    applySkinLook(*s.tryAgain);
    const int shortSide = std::min(screenWidth, screenHeight);
    if (!inGameSkinsSized(s)) sizeInGameSkins(s, shortSide);
    // The same room around the menu's captions as in the start menu, whichever scene came first.
    fitMenuSpacing(*s.menu, shortSide);
    fitInGameSpacing(s, shortSide);
    return s;
}

// On a portrait screen the captions wrap in the short side, and the game-over window's rows need
// about 1.15 times that side in height; on a landscape screen they stand on one line in about 1.1
// times the short side, and the rows need about 0.62 of it. Plus the fixed padding and margins.
WindowProportions inGameWindowProportions(int screenWidth, int screenHeight) {
    const int a = std::min(screenWidth, screenHeight);
    // The game-over window stands a ninth of the free height from the top; it leaves the tube
    // counter's strip at the bottom (a fifth of the short side) free.
    const int tallest = std::min(94, (screenHeight - a / 5 * 9 / 8) * 100 / std::max(screenHeight, 1));
    auto percentFor = [](int pixels, int side, int cap) {
        return std::min(cap, (pixels * 100 + side - 1) / std::max(side, 1));
    };
    if (screenWidth > screenHeight)
        return {percentFor(a * 110 / 100 + 60, screenWidth, 94), percentFor(a * 62 / 100 + 130, screenHeight, tallest)};
    return {98, percentFor(a * 115 / 100 + 80, screenHeight, tallest)};
}

void fitMenuSpacing(GuiSkin& skin, int shortSide) {
    const int a = shortSide;
    const int gap = std::max(1, a / 160);
    const int side = std::max(4, a / 60);
    skin.button.padding = {side, side, gap, gap};
    skin.button.margin = {std::max(2, a / 135), std::max(2, a / 135), gap, gap};
    const int line = std::max(1, a / 360);
    skin.label.padding = {2, 2, line, line};
    skin.label.margin = {4, 4, gap, gap};
    const int edge = std::max(1, a / 200);
    skin.window.padding = {side, side, edge, edge};
}

void fitInGameSpacing(const InGameSkins& s, int shortSide) {
    const int a = shortSide;
    if (s.menu) {
        GuiStyle& w = s.menu->style(skins::InGameWindowStyle);
        const int pad = std::max(8, a / 50);
        w.padding = {pad, pad, pad, pad};
    }
    if (s.title) s.title->label.margin = {4, 4, std::max(2, a / 200), std::max(4, a / 100)};
    if (s.tryAgain) {
        s.tryAgain->button.padding = {std::max(6, a / 60), std::max(6, a / 60), std::max(4, a / 90),
                                      std::max(4, a / 90)};
        s.tryAgain->button.margin = {8, 8, std::max(4, a / 108), std::max(4, a / 108)};
    }
}

ImageHandle achievementPanelImage(int width, int height) {
    const int w = std::max(width, 8), h = std::max(height, 8);
    const float radius = static_cast<float>(std::min(w, h)) * 0.25f;
    return Image::roundedRect("AchievementPanel", w, h, radius, {0.05f, 0.07f, 0.16f, 0.88f},
                              std::max(2.f, static_cast<float>(h) / 30.f), {1.f, 0.85f, 0.25f, 1.f});
}

}  // namespace vollary
