// The start menu's screens fit common phone, tablet and desktop screens in both orientations: every
// control outside the scrolling lists stands inside the window and inside the screen, and no word
// of a caption is wider than its control.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/text/font.h"
#include "start_menu_fixture.h"
#include "tests/support/gui_contrast.h"
#include "tests/support/gui_fit.h"

using namespace vollary;
using namespace vollary::test;

namespace {

struct Screen {
    int w, h;
};

class StartMenuFits : public StartMenuFixture, public ::testing::WithParamInterface<Screen> {
protected:
    void show(const std::string& screen) {
        menu().menu = screen;
        if (screen == "AventureLauncher") menu().levelSelection = 0;
        frame(2);
    }

    void expectInside(const std::string& screen) {
        SCOPED_TRACE(screen);
        const Screen s = GetParam();
        std::vector<GuiControlRecord> all;
        for (const auto& c : engine->gui().controls())
            if (c.kind != "space") all.push_back(c);
        ASSERT_FALSE(all.empty());
        ASSERT_EQ(all[0].kind, "window");
        const GuiRect win = all[0].rect;
        EXPECT_GE(win.x, 0.f);
        EXPECT_GE(win.y, 0.f);
        EXPECT_LE(win.right(), static_cast<float>(s.w));
        EXPECT_LE(win.bottom(), static_cast<float>(s.h));

        // A scroll view's contents may run past it; the view itself and all else must not.
        GuiRect list{};
        bool hasList = false;
        for (size_t k = 1; k < all.size(); ++k) {
            const GuiControlRecord& c = all[k];
            if (c.kind == "scrollview") {
                list = c.rect;
                hasList = true;
            } else if (hasList && c.rect.y >= list.y && c.rect.y < list.bottom() + 1.f && c.text != "Back" &&
                       c.text != "Change my nick") {
                continue;  // a row of the list
            } else if (hasList && c.rect.y >= list.bottom() && c.text != "Back" && c.text != "Change my nick") {
                continue;  // a row scrolled out of view
            }
            SCOPED_TRACE(c.kind + " '" + c.text + "'");
            EXPECT_GE(c.rect.x, win.x);
            EXPECT_GE(c.rect.y, win.y);
            EXPECT_LE(c.rect.right(), win.right() + 0.5f);
            EXPECT_LE(c.rect.bottom(), win.bottom() + 0.5f);
            if (c.kind != "button" && c.kind != "label") continue;
            const float content = c.rect.w - static_cast<float>(c.padding.horizontal());
            std::string word;
            for (char ch : c.text + " ") {
                if (ch != ' ' && ch != '\n' && ch != '\t') {
                    word += ch;
                    continue;
                }
                if (!word.empty()) {
                    EXPECT_LE(Font::get(FontFace::Bold).measureLine(word, static_cast<float>(c.fontSize)),
                              content + 0.5f)
                        << word;
                }
                word.clear();
            }
        }
    }
};

// The spinning bird is seen beside the window on a wide screen, every part of it; on a tall one
// it stands on the screen's middle line in the lower part, under the window when there is room.
void expectBirdInView(Engine& engine, int w, int h) {
    SCOPED_TRACE("the bird");
    const Camera* camera = Camera::findMain(engine.world());
    const SceneObject* bird = engine.world().find("MainCamera/Zintaro");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(bird, nullptr);
    GuiRect win{};
    for (const auto& c : engine.gui().controls())
        if (c.kind == "window") win = c.rect;
    const auto points = screenPoints(*camera, *bird, w, h);
    ASSERT_GT(points.size(), 5u);
    float left = 1e9f, right = -1e9f;
    for (const glm::vec2 p : points) {
        EXPECT_GE(p.x, 0.f);
        EXPECT_LE(p.x, static_cast<float>(w));
        EXPECT_GE(p.y, 0.f);
        EXPECT_LE(p.y, static_cast<float>(h));
        if (w > h) {
            EXPECT_TRUE(p.x > win.right() || p.x < win.x) << p.x << " in the window " << win.x << ".." << win.right();
        } else if (win.bottom() < static_cast<float>(h) - 1.f) {
            EXPECT_GT(p.y, win.bottom());
        } else {
            EXPECT_GT(p.y, static_cast<float>(h) * 0.75f);
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
    }
    if (h > w) {
        EXPECT_NEAR(points[0].x, static_cast<float>(w) / 2, 1.f);
    }
    // Big enough to be made out: its beak and tail stand apart on the screen.
    EXPECT_GT(right - left, static_cast<float>(h) * 0.02f);
}

TEST_P(StartMenuFits, EveryScreen) {
    open(GetParam().w, GetParam().h);
    expectBirdInView(*engine, GetParam().w, GetParam().h);
    for (const char* screen : {"Main", "GameMode", "SelectLevel", "AventureLauncher", "Options", "About",
                               "Achievements", "Ranking", "Change my nick", "Controls and sound"}) {
        show(screen);
        expectInside(screen);
        for (const auto& cut : clippedText(engine->gui())) ADD_FAILURE() << screen << ": " << cut;
        for (const auto& wrapped : wrappedButtons(engine->gui())) ADD_FAILURE() << screen << ": " << wrapped;
        // Behind the menu: the evening sky, at its lightest by the horizon.
        for (const auto& low : lowContrastText(engine->gui().drawList(), 3.0, {0.30f, 0.32f, 0.55f}))
            ADD_FAILURE() << screen << ": '" << low.text << "' at " << low.ratio << ":1 against its panel";
    }
}

// Turned and resized, the bird moves to the new screen's room.
TEST_F(StartMenuFixture, TheBirdFollowsTheScreen) {
    open(1280, 720);
    for (const Screen s : {Screen{720, 1280}, Screen{1920, 1080}, Screen{800, 600}, Screen{405, 720}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        engine->platform().setScreenSize(s.w, s.h);
        frame(2);
        expectBirdInView(*engine, s.w, s.h);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, StartMenuFits,
                         ::testing::Values(Screen{320, 480}, Screen{480, 800}, Screen{720, 1280}, Screen{1080, 1920},
                                           Screen{1536, 2048}, Screen{480, 320}, Screen{800, 480}, Screen{800, 600},
                                           Screen{1024, 768}, Screen{1280, 720}, Screen{1280, 800}, Screen{1366, 768},
                                           Screen{1440, 900}, Screen{1920, 1080}, Screen{2560, 1440},
                                           Screen{2048, 1536}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace

// Every button of every skin, in each of its states (hovered and focused ones included), keeps its
// caption at 3:1 or better against its own panel over the evening sky.
TEST_F(StartMenuFixture, EveryButtonStateKeepsItsCaptionReadable) {
    open(1080, 1920);
    StartMenuGuiManager& m = menu();
    const glm::vec3 sky{0.30f, 0.32f, 0.55f};
    for (GuiSkin* skin : {m.InGameMenuSkin, m.BackButtonSkin, m.RankingButtonsSkin, m.StartMenuSelectLevelSkin,
                          m.InGameMenuTryAgainSkin, m.SocialButtonsSkin, m.AboutMenuSkin}) {
        ASSERT_NE(skin, nullptr);
        std::vector<const GuiStyle*> styles{&skin->button};
        if (const GuiStyle* primary = skin->findStyle(StartMenuGuiManager::kPrimaryButtonStyle)) styles.push_back(primary);
        for (const GuiStyle* style : styles)
            for (GuiState st : {GuiState::Normal, GuiState::Hover, GuiState::Active, GuiState::OnNormal, GuiState::OnHover,
                                GuiState::OnActive}) {
                const GuiStyleState& look = style->state(st);
                glm::vec3 under = sky;
                if (look.background) {
                    GuiDrawCommand panel;
                    panel.image = look.background;
                    const glm::vec4 c = paintAt(panel, {0, 0});
                    under = glm::vec3(c) * c.a + under * (1.f - c.a);
                }
                // A primary style lends its panels; the caption is the skin's button's.
                const glm::vec4 ink = style == &skin->button ? look.textColor : skin->button.state(st).textColor;
                const glm::vec3 text = glm::vec3(ink) * ink.a + under * (1.f - ink.a);
                EXPECT_GE(contrastRatio(text, under), 3.0)
                    << skin->name << " " << style->name << " state " << static_cast<int>(st);
            }
    }
}
