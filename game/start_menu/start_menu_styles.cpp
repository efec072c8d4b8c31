// The start menu's style pass: font sizes and control heights from the shorter screen side.
#include "game/start_menu/start_menu_gui_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/engine.h"
#include "game/shell/player_preferences.h"

namespace vollary {

// ---- Styles ---------------------------------------------------------------------------------

int StartMenuGuiManager::toggleImageSide(int fontSize) {
    // Rounds the font size up to the next image side, so the image is at least as tall as the
    // text: 40 gives 64, and exactly 64 still gives 64. Sizes above 128 stay at 128.
    if (fontSize > 64) return 128;
    if (fontSize > 32) return 64;
    if (fontSize > 16) return 32;
    return 16;
}

void StartMenuGuiManager::setStyles() {
    const Platform& p = engine().platform();
    // The shorter side is the same in portrait and landscape, so turning the screen leaves the
    // sizes alone. The divisions below round down: 1080 / 11 gives 98.
    const int a = std::min(p.screenWidth(), p.screenHeight());
    // Larger text (a player's choice) scales every font size; the control heights stay.
    const float scale = textScale(engine().settings());
    // A skin that is null is skipped. A scale of exactly 1 keeps the whole number; otherwise the
    // product is rounded to the nearest, so 98 at 1.25 becomes 123.
    auto font = [scale](GuiSkin* skin, GuiStyle GuiSkin::*style, int size) {
        if (skin) (skin->*style).fontSize = scale == 1.f ? size : static_cast<int>(std::lround(size * scale));
    };
    auto height = [](GuiSkin* skin, GuiStyle GuiSkin::*style, int size) {
        if (skin) (skin->*style).fixedHeight = static_cast<float>(size);
    };

    height(SocialButtonsSkin, &GuiSkin::button, a / 8);
    for (GuiSkin* s : {StartMenuSelectLevelSkin, SocialButtonsSkin, RankingButtonsSkin, BackButtonSkin, InGameMenuSkin})
        font(s, &GuiSkin::button, a / 11);
    font(BackButtonSkin, &GuiSkin::label, a / 11);
    font(InGameMenuSkin, &GuiSkin::textField, a / 10);
    font(InGameMenuSkin, &GuiSkin::toggle, a / 10);
    font(InGameMenuSkin, &GuiSkin::label, a / 10);
    font(AboutMenuSkin, &GuiSkin::button, a / 16);
    font(AboutMenuSkin, &GuiSkin::label, a / 16);
    font(AboutMenuSkinNegrita, &GuiSkin::label, a / 16);
    font(AchievementMenuSkin, &GuiSkin::label, a / 12);
    font(InGameMenuTryAgainSkin, &GuiSkin::button, a / 9);
    font(StartMenuTitleSkin, &GuiSkin::label, a / 11);
    font(InGameMenuTitleSkin, &GuiSkin::label, a / 11);
    font(RankingScrollSkin, &GuiSkin::label, a / 24);
    height(RankingButtonsSkin, &GuiSkin::button, a / 8);
    height(BackButtonSkin, &GuiSkin::button, a / 8);

    // The lambdas above check for null themselves, but from here the toggle is used directly.
    if (!InGameMenuSkin) return;
    GuiStyle& t = InGameMenuSkin->toggle;
    // Read back after the font pass, so the image choice and the spacing below follow the scaled
    // text size.
    const int f = t.fontSize;
    const int s = toggleImageSide(f);
    ImageHandle on, off;
    switch (s) {
        case 128:
            on = toggleOn128x128;
            off = toggleOff128x128;
            break;
        case 64:
            on = toggleOn64x64;
            off = toggleOff64x64;
            break;
        case 32:
            on = toggleOn32x32;
            off = toggleOff32x32;
            break;
        default:
            on = toggleOn16x16;
            off = toggleOff16x16;
            break;
    }
    t.normal.background = t.hover.background = t.active.background = off;
    t.onNormal.background = t.onHover.background = t.onActive.background = on;
    t.padding.left = s + 6;
    // Centres the text on the image: with f = 40 and s = 64 the padding is 12. It turns negative
    // once the font outgrows the 128 image.
    t.padding.top = (s - f) / 2;
    // Takes back the same half difference, so a taller image doesn't push the row down: 40 and 64
    // give -12 + 20 = 8.
    t.margin.top = (f - s) / 2 + 20;
    t.border.left = s;
    t.border.top = s;
    t.fixedWidth = static_cast<float>(s);
    t.fixedHeight = static_cast<float>(s);
}

void StartMenuGuiManager::drawLabels() {
    Gui& gui = engine().gui();
    for (const char* name : {"Wren", "Robin", "Finch", "Lark", "Swift", "Plover", "Linnet"}) gui.label(name);
}

}  // namespace vollary
