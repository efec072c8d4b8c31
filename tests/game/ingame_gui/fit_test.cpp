// The in-game windows with the game's skins and proportions fit every screen from small phones to
// large tablets, in both orientations: every control inside its window, every caption on one line
// or wrapped inside its control.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/text/font.h"
#include "menu_fixture.h"
#include "tests/support/gui_contrast.h"
#include "tests/support/gui_fit.h"

namespace vollary::test {
namespace {

struct Screen {
    int w, h;
};

class WindowsFit : public MenuFixture, public ::testing::WithParamInterface<Screen> {
protected:
    void expectInside(const char* which) {
        SCOPED_TRACE(which);
        ASSERT_EQ(windows().size(), 1u);
        const GuiRect win = windows()[0];
        EXPECT_GE(win.x, 0.f);
        EXPECT_GE(win.y, 0.f);
        EXPECT_LE(win.right(), static_cast<float>(GetParam().w));
        EXPECT_LE(win.bottom(), static_cast<float>(GetParam().h));
        float top = win.bottom(), bottom = win.y;
        for (const auto& c : engine->gui().controls()) {
            if (c.kind == "window" || c.kind == "space") continue;
            top = std::min(top, c.rect.y);
            bottom = std::max(bottom, c.rect.bottom());
            SCOPED_TRACE(c.text);
            EXPECT_GE(c.rect.x, win.x);
            EXPECT_GE(c.rect.y, win.y);
            EXPECT_LE(c.rect.right(), win.right());
            EXPECT_LE(c.rect.bottom(), win.bottom());
            // No word is cut: each word fits the content width of its control.
            const float content = c.rect.w - static_cast<float>(c.padding.horizontal());
            const Font& bold = Font::get(FontFace::Bold);
            std::string word;
            for (char ch : c.text + " ") {
                if (ch != ' ') {
                    word += ch;
                    continue;
                }
                if (!word.empty()) {
                    EXPECT_LE(bold.measureLine(word, static_cast<float>(c.fontSize)), content) << word;
                }
                word.clear();
            }
        }
        for (const auto& cut : clippedText(engine->gui())) ADD_FAILURE() << cut;
        for (const auto& wrapped : wrappedButtons(engine->gui())) ADD_FAILURE() << wrapped;
        // Over the flight's daylight sky.
        for (const auto& low : lowContrastText(engine->gui().drawList(), 3.0))
            ADD_FAILURE() << "'" << low.text << "' at " << low.ratio << ":1 against its panel";
        // The column stands in the middle of the window.
        EXPECT_NEAR(top - win.y, win.bottom() - bottom, 24.f);
    }
};

TEST_P(WindowsFit, GameOverAndPause) {
    MenuSceneConfig c;
    c.width = GetParam().w;
    c.height = GetParam().h;
    c.sceneProportions = true;
    open(c);
    engine->settings().setInt("Tubes", 9999);
    crash();
    frame();
    expectInside("game over");
    click("Try again");
    frame();
    engine->input().pressKey(Key::Escape);
    frame();
    ASSERT_TRUE(menu().showPause);
    expectInside("pause");
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowsFit,
                         ::testing::Values(Screen{320, 480}, Screen{480, 800}, Screen{720, 1280}, Screen{1080, 1920},
                                           Screen{1536, 2048}, Screen{480, 320}, Screen{1280, 720}, Screen{1920, 1080},
                                           Screen{2048, 1536}, Screen{1440, 3040}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
}  // namespace vollary::test
