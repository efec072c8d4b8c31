// The in-game skins: their look once per process, sizes only when nothing sized them, the panel style,
// and the window proportions per screen.
#include <gtest/gtest.h>

#include "engine/gui/gui.h"
#include "game/ingame_gui/in_game_menus.h"
#include "game/scenes/skins.h"

namespace vollary::test {
namespace {

TEST(InGameSkins, AFlightSceneOpenedFirstSizesThemAsTheStartMenuWould) {
    Gui gui;
    const InGameSkins s = prepareInGameSkins(gui, 1080, 1920);
    EXPECT_EQ(s.menu, &gui.skin("InGameMenuSkin"));
    EXPECT_EQ(s.menu->button.fontSize, 98);
    EXPECT_EQ(s.menu->label.fontSize, 108);
    EXPECT_EQ(s.menu->textField.fontSize, 108);
    EXPECT_EQ(s.menu->toggle.fontSize, 108);
    EXPECT_EQ(s.title->label.fontSize, 98);
    EXPECT_EQ(s.tryAgain->button.fontSize, 120);
    // Landscape: the shorter side counts.
    Gui other;
    EXPECT_EQ(prepareInGameSkins(other, 1920, 1080).tryAgain->button.fontSize, 120);
}

TEST(InGameSkins, SizesSetBeforeAreKept) {
    Gui gui;
    InGameSkins before{&gui.skin("InGameMenuSkin"), &gui.skin("InGameMenuTitleSkin"),
                       &gui.skin("InGameMenuTryAgainSkin")};
    sizeInGameSkins(before, 720);  // the start menu on a 720 x 1280 screen
    const ImageHandle mine = Image::solid("StartMenuButton", 4, 4, {1, 0, 0, 1});
    before.menu->button.normal.background = mine;
    const InGameSkins s = prepareInGameSkins(gui, 1080, 1920);
    EXPECT_EQ(s.menu->button.fontSize, 65);
    EXPECT_EQ(s.title->label.fontSize, 65);
    EXPECT_EQ(s.tryAgain->button.fontSize, 80);
    // The menu skin is the start menu's too: its own look stays, the in-game panel is added.
    EXPECT_EQ(s.menu->button.normal.background, mine);
    const GuiStyle* panel = s.menu->findStyle(InGameMenus::kWindowPanelStyle);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->normal.background, nullptr);
    // The in-game-only skins take their in-game look.
    EXPECT_EQ(s.tryAgain->button.normal.background->name, "TryAgainButton");
    EXPECT_EQ(s.title->label.font, FontFace::Bold);
}

TEST(InGameSkins, TheLookIsGivenOnceAndLeavesSizesAlone) {
    Gui gui;
    GuiSkin& menu = vollarySkin(gui, skins::InGameMenu);
    EXPECT_EQ(menu.window.normal.background, nullptr);  // the start menu's pictures show through
    EXPECT_EQ(menu.button.normal.background->name, "MenuButton");
    menu.button.fontSize = 55;
    menu.button.normal.background = nullptr;
    EXPECT_EQ(&vollarySkin(gui, skins::InGameMenu), &menu);
    EXPECT_EQ(menu.button.normal.background, nullptr);  // not made again
    applySkinLook(menu);
    EXPECT_EQ(menu.button.fontSize, 55);
    EXPECT_EQ(menu.button.normal.background->name, "MenuButton");
    // A name the game does not know keeps the default look.
    GuiSkin& other = vollarySkin(gui, "SomethingElse");
    EXPECT_EQ(other.button.normal.background, gui.defaultSkin().button.normal.background);
}

TEST(InGameSkins, MenuSpacingFollowsTheShortSideWhicheverSceneCameFirst) {
    struct Case {
        int shortSide, vertical, side;
    };
    for (const Case c : {Case{320, 2, 5}, Case{720, 4, 12}, Case{1080, 6, 18}, Case{1536, 9, 25}}) {
        SCOPED_TRACE(c.shortSide);
        Gui gui;
        const InGameSkins s = prepareInGameSkins(gui, c.shortSide * 16 / 9, c.shortSide);
        EXPECT_EQ(s.menu->button.padding, (GuiEdges{c.side, c.side, c.vertical, c.vertical}));
        EXPECT_EQ(s.menu->button.margin.top, c.vertical);
        EXPECT_EQ(s.menu->label.margin.bottom, c.vertical);
        // The start menu sets the same spacing on the shared skin.
        GuiSkin startMenus = gui.skin("InGameMenuSkin");
        fitMenuSpacing(startMenus, c.shortSide);
        EXPECT_EQ(startMenus.button.padding, s.menu->button.padding);
        EXPECT_EQ(startMenus.label.margin, s.menu->label.margin);
        // Toggles keep what the style pass gives them.
        startMenus.toggle.margin.top = -8;
        fitMenuSpacing(startMenus, c.shortSide);
        EXPECT_EQ(startMenus.toggle.margin.top, -8);
    }
}

TEST(InGameSkins, MenusDrawTheirWindowsWithThePanel) {
    Gui gui;
    const InGameSkins s = prepareInGameSkins(gui, 720, 1280);
    EXPECT_EQ(std::string(InGameMenus::kWindowPanelStyle), std::string(skins::InGameWindowStyle));
    EXPECT_EQ(s.menu->findStyle(skins::InGameWindowStyle)->normal.background->name, "InGameWindowPanel");
}

struct ProportionCase {
    int w, h;
    int wp, hp;
};

TEST(InGameWindowProportions, PortraitWideLandscapeTall) {
    const ProportionCase cases[] = {
        {1080, 1920, 98, 69},  // (1242 + 80) / 1920
        {320, 480, 98, 85},    // capped: (480 - 64 / 5 * 9 / 8 = 408) / 480, the counter's strip stays free
        {720, 1280, 98, 71},   // (828 + 80) / 1280 = 70.9
        {1536, 2048, 98, 83},  // (1766 + 80) / 2048 = 90.1, capped at (2048 - 345) / 2048
        {2048, 1536, 86, 71},  // (1689 + 60) / 2048 = 85.4; (952 + 130) / 1536 = 70.4
        {1920, 1080, 65, 74},  // (1188 + 60) / 1920 = 65; (669 + 130) / 1080 = 73.98
        {480, 320, 86, 77},    // capped at (320 - 72) / 320
        {800, 800, 98, 77},    // square counts as portrait; capped at (800 - 180) / 800
    };
    for (const auto& c : cases) {
        const WindowProportions p = inGameWindowProportions(c.w, c.h);
        EXPECT_EQ(p.width, c.wp) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.hp) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace vollary::test
