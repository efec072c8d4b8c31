// The style pass: every size derives from the shorter screen side by integer division.
#include <gtest/gtest.h>

#include "start_menu_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {

// Opens the start menu on different screens and compares the sizes in its skins with numbers
// worked out beforehand. StyleTable runs each table row upright and turned on its side and expects
// the same sizes both times, because the shorter side alone decides them. The StyleEdges tests
// take the cases between the rows: negative quotients, the limits of the toggle images, a screen
// that changes while the menu is up, a square screen and a second start of the scene. Skins are
// read after open() has drawn a frame.
struct Worked {
    // w is the shorter side in each row; the landscape run swaps the two.
    int w, h;
    // aN is w / N, cut to a whole number: 1080 / 11 = 98. The toggle image side follows from a10,
    // padLeft is side + 6, padTop is (side - a10) / 2 and marginTop is 20 - padTop. For 720 that
    // gives a10 = 72, side 128, padTop (128 - 72) / 2 = 28 and marginTop -8.
    int a8, a9, a10, a11, a12, a16, a24, side, padLeft, padTop, marginTop;
};

// The worked table of the style pass, portrait and landscape.
const Worked kWorked[] = {
    {1080, 1920, 135, 120, 108, 98, 90, 67, 45, 128, 134, 10, 10},
    {720, 1280, 90, 80, 72, 65, 60, 45, 30, 128, 134, 28, -8},
    {480, 800, 60, 53, 48, 43, 40, 30, 20, 64, 70, 8, 12},
    {320, 480, 40, 35, 32, 29, 26, 20, 13, 32, 38, 0, 20},
    {1536, 2048, 192, 170, 153, 139, 128, 96, 64, 128, 134, -12, 32},
};

class StyleTable : public StartMenuFixture, public ::testing::WithParamInterface<std::tuple<Worked, bool>> {};

TEST_P(StyleTable, EverySkinGetsTheWorkedSizes) {
    const auto [v, landscape] = GetParam();
    // The row for 1080 x 1920 also opens as 1920 x 1080, with the same expected values.
    landscape ? open(v.h, v.w) : open(v.w, v.h);
    StartMenuGuiManager& m = menu();
    EXPECT_EQ(m.SocialButtonsSkin->button.fixedHeight, v.a8);
    EXPECT_EQ(m.RankingButtonsSkin->button.fixedHeight, v.a8);
    EXPECT_EQ(m.BackButtonSkin->button.fixedHeight, v.a8);
    // These five skins share one button font; the skin's name in the message tells which one
    // differs.
    for (GuiSkin* s :
         {m.StartMenuSelectLevelSkin, m.SocialButtonsSkin, m.RankingButtonsSkin, m.BackButtonSkin, m.InGameMenuSkin})
        EXPECT_EQ(s->button.fontSize, v.a11) << s->name;
    EXPECT_EQ(m.BackButtonSkin->label.fontSize, v.a11);
    EXPECT_EQ(m.InGameMenuSkin->textField.fontSize, v.a10);
    EXPECT_EQ(m.InGameMenuSkin->toggle.fontSize, v.a10);
    EXPECT_EQ(m.InGameMenuSkin->label.fontSize, v.a10);
    EXPECT_EQ(m.AboutMenuSkin->button.fontSize, v.a16);
    EXPECT_EQ(m.AboutMenuSkin->label.fontSize, v.a16);
    EXPECT_EQ(m.AboutMenuSkinNegrita->label.fontSize, v.a16);
    EXPECT_EQ(m.AchievementMenuSkin->label.fontSize, v.a12);
    EXPECT_EQ(m.InGameMenuTryAgainSkin->button.fontSize, v.a9);
    EXPECT_EQ(m.StartMenuTitleSkin->label.fontSize, v.a11);
    EXPECT_EQ(m.InGameMenuTitleSkin->label.fontSize, v.a11);
    EXPECT_EQ(m.RankingScrollSkin->label.fontSize, v.a24);

    // The toggle's box has the size of its image. The left padding moves the caption past the
    // image, and the top values set a caption of another height against it.
    const GuiStyle& t = m.InGameMenuSkin->toggle;
    EXPECT_EQ(t.padding.left, v.padLeft);
    EXPECT_EQ(t.padding.top, v.padTop);
    EXPECT_EQ(t.margin.top, v.marginTop);
    EXPECT_EQ(t.border.left, v.side);
    EXPECT_EQ(t.border.top, v.side);
    EXPECT_EQ(t.fixedWidth, v.side);
    EXPECT_EQ(t.fixedHeight, v.side);
    const std::string side = std::to_string(v.side);
    // The image name carries its side twice, as in "toggleOff128x128". The three off states share
    // one image and the three on states another.
    for (GuiState s : {GuiState::Normal, GuiState::Hover, GuiState::Active})
        EXPECT_EQ(t.state(s).background->name, "toggleOff" + side + "x" + side);
    for (GuiState s : {GuiState::OnNormal, GuiState::OnHover, GuiState::OnActive})
        EXPECT_EQ(t.state(s).background->name, "toggleOn" + side + "x" + side);
    // Not sized by the pass: the scene's own value stays.
    EXPECT_EQ(m.InGameMenuSkin->button.fixedHeight, 0);
}

// Five rows, each in both orientations, make ten tests.
INSTANTIATE_TEST_SUITE_P(Screens, StyleTable, ::testing::Combine(::testing::ValuesIn(kWorked), ::testing::Bool()));

// An image serves fonts up to and including its own side: 16 still takes 16, and 17 takes 32.
// Above 64 the side is 128, even for a font of 200.
TEST(ToggleSide, ThresholdsAreStrict) {
    const std::pair<int, int> cases[] = {{1, 16},  {16, 16}, {17, 32},  {32, 32},
                                         {33, 64}, {64, 64}, {65, 128}, {200, 128}};
    for (auto [font, side] : cases) EXPECT_EQ(StartMenuGuiManager::toggleImageSide(font), side) << font;
}

struct StyleEdges : StartMenuFixture {};

// 330 / 10 = 33 is just over 32, so the 64 image is used and the differences are odd: (64 - 33) /
// 2 = 15. Rounding down instead would make the top margin 4.
TEST_F(StyleEdges, NegativeQuotientTruncatesTowardZero) {
    open(330, 600);
    const GuiStyle& t = menu().InGameMenuSkin->toggle;
    EXPECT_EQ(t.fontSize, 33);
    EXPECT_EQ(t.fixedWidth, 64);
    EXPECT_EQ(t.padding.top, 15);
    EXPECT_EQ(t.margin.top, 5);  // (33 - 64) / 2 = -15, not -16
}

TEST_F(StyleEdges, FontSixtyFourKeepsTheSixtyFourPixelImages) {
    // 649 / 10 is still 64, and 650 / 10 = 65 is the first font to need the 128 image.
    for (auto [side, expected] : {std::pair{640, 64}, std::pair{649, 64}, std::pair{650, 128}}) {
        // Each call builds a new engine, so no size carries over from the side before.
        open(side, 1000);
        EXPECT_EQ(menu().InGameMenuSkin->toggle.fixedWidth, expected) << side;
    }
}

TEST_F(StyleEdges, OrientationChangeAndResizeRestyleAndDrawFullHeightInThatPass) {
    open(1080, 1920);
    StartMenuGuiManager& m = menu();
    m.wProportion = 90;
    m.hProportion = 80;
    frame();
    EXPECT_FALSE(m.screenIsWide());
    // Without a window the rectangle is empty and the comparison fails with readable values.
    auto window = [&] {
        for (const auto& c : engine->gui().controls())
            if (c.kind == "window") return c.rect;
        return GuiRect{};
    };
    // 90 % of 1080 is 972, centred at (1080 - 972) / 2 = 54; 80 % of 1920 is 1536, centred at 192.
    EXPECT_EQ(window(), (GuiRect{54, 192, 972, 1536}));

    // Same shorter side: the sizes stay, the window becomes wide (with the scene's proportion,
    // which the scene's layout sets again for the new screen: 69 in 100 at 16:9, the rest
    // left to the bird).
    m.InGameMenuSkin->button.fontSize = 1;  // a restyle puts it back
    engine->platform().setScreenSize(1920, 1080);
    frame();
    EXPECT_TRUE(m.screenIsWide());
    EXPECT_EQ(m.InGameMenuSkin->button.fontSize, 98);
    // 69 % of 1920 is 1324, centred at (1920 - 1324) / 2 = 298. A wide screen's window takes the
    // full height, so hProportion no longer shows.
    EXPECT_EQ(window(), (GuiRect{298, 0, 1324, 1080}));

    // A window resized without a turn is restyled as well, for its new shorter side.
    engine->platform().setScreenSize(1280, 720);
    frame();
    EXPECT_EQ(m.InGameMenuSkin->button.fontSize, 65);
    // The size is already right for a shorter side of 720, so it is spoiled again; otherwise the
    // check after the turn would pass without a restyle.
    m.InGameMenuSkin->button.fontSize = 1;
    engine->platform().setScreenSize(720, 1280);
    frame();
    EXPECT_EQ(m.InGameMenuSkin->button.fontSize, 65);
    EXPECT_FALSE(m.screenIsWide());
}

// Wide means strictly wider than high. At 1000 x 1000 the window keeps its 80 % height, 800 at y =
// 100, instead of filling the screen.
TEST_F(StyleEdges, SquareScreenIsNotWide) {
    open(1000, 1000);
    menu().wProportion = 90;
    menu().hProportion = 80;
    frame();
    EXPECT_FALSE(menu().screenIsWide());
    for (const auto& c : engine->gui().controls()) {
        if (c.kind == "window") {
            EXPECT_EQ(c.rect, (GuiRect{50, 100, 900, 800}));
        }
    }
}

// The skins belong to the Gui and are found by name, so sizes set by the start menu remain for
// menus that look them up later: 720 / 11 = 65 and 720 / 9 = 80.
TEST_F(StyleEdges, SkinsKeepTheirSizesForTheInGameMenus) {
    open(720, 1280);
    Gui& gui = engine->gui();
    EXPECT_EQ(gui.skin("InGameMenuTitleSkin").label.fontSize, 65);
    EXPECT_EQ(gui.skin("InGameMenuTryAgainSkin").button.fontSize, 80);
    EXPECT_EQ(gui.skin("InGameMenuSkin").button.fontSize, 65);
    // A second start of the scene in the same process finds the same skins.
    ASSERT_TRUE(engine->openScene("StartMenu"));
    frame();
    // Compares addresses: the newly started menu must hold the very skin the Gui returns, not an
    // equal copy.
    EXPECT_EQ(&gui.skin("InGameMenuSkin"), menu().InGameMenuSkin);
}

}  // namespace
