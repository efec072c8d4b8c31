// The achievement pop-up queue: order, timing in frames, the game-over window held back, Escape.
#include <gtest/gtest.h>

#include "game/scenes/game_definition.h"
#include "game/shell/game_config.h"
#include "menu_fixture.h"

namespace vollary::test {
namespace {

struct PopupFrame {
    float y;
    bool gameOver;
};

class PopupQueue : public MenuFixture {
protected:
    // Frames of 0.25 s keep every game time exact.
    void SetUp() override { dt = 0.25; }

    PopupFrame step() {
        frame();
        return {popup().position().y, shown("Game Over")};
    }
};

TEST_F(PopupQueue, ThreeAchievementsInOrderWithTwoFramesOutOfViewBetween) {
    open();
    crash();
    menu().showAchievement(achievement("First", "one"));
    menu().showAchievement(achievement("Second", "two"));
    menu().showAchievement(achievement("Third", "three"));
    // timeToShowAchievement 0.5 s: taken in frame N, in view N+1 .. N+2, out in N+3 (0.75 s > 0.5 s).
    const char* titles[] = {"First", "Second", "Third"};
    const char* subtitles[] = {"one", "two", "three"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(titles[k]);
        PopupFrame taken = step();
        EXPECT_FLOAT_EQ(taken.y, 1.9f);
        EXPECT_FALSE(taken.gameOver);
        ASSERT_NE(menu().currentAchievement(), nullptr);
        EXPECT_EQ(menu().currentAchievement()->title, titles[k]);
        for (int inView = 0; inView < 2; ++inView) {
            PopupFrame f = step();
            EXPECT_FLOAT_EQ(f.y, 0.9f);
            EXPECT_FALSE(f.gameOver);
            EXPECT_EQ(popupText("AchievementTitleText").text, titles[k]);
            EXPECT_EQ(popupText("AchievementDescriptionText").text, subtitles[k]);
        }
        // Moved out; with no pop-up current the game-over window shows for this one frame.
        PopupFrame out = step();
        EXPECT_FLOAT_EQ(out.y, 1.9f);
        EXPECT_TRUE(out.gameOver);
        EXPECT_EQ(menu().currentAchievement(), nullptr);
    }
    EXPECT_TRUE(menu().queuedAchievements().empty());
    EXPECT_TRUE(step().gameOver);
    EXPECT_FLOAT_EQ(popup().position().y, 1.9f);
}

TEST_F(PopupQueue, TimeShorterThanAFrameNeverComesIntoView) {
    open();
    crash();
    menu().timeToShowAchievement = 0.1f;
    menu().showAchievement(achievement("Quick"));
    EXPECT_FLOAT_EQ(step().y, 1.9f);  // taken
    EXPECT_FLOAT_EQ(step().y, 2.9f);  // 0.25 s later: out of view already, moved up without coming down
    EXPECT_EQ(popupText("AchievementTitleText").text, "");
    EXPECT_FLOAT_EQ(step().y, 2.9f);
    // Now the pop-up stays above the screen even when the next one is drawn.
    menu().timeToShowAchievement = 1.f;
    menu().showAchievement(achievement("Late"));
    step();
    EXPECT_FLOAT_EQ(step().y, 1.9f);
    EXPECT_EQ(popupText("AchievementTitleText").text, "Late");
}

TEST_F(PopupQueue, QueueRunsWhileFlyingAndPaused) {
    open();
    frame();
    engine->input().pressKey(Key::Escape);
    frame();
    ASSERT_TRUE(menu().showPause);
    menu().showAchievement(achievement("Paused"));
    step();
    EXPECT_FLOAT_EQ(step().y, 0.9f);
    EXPECT_TRUE(shown("Pause"));  // the pause window is not held back
}

TEST_F(PopupQueue, HeldEscapeWaitsForTheLastPopUp) {
    open();
    crash();
    menu().showAchievement(achievement("A"));
    menu().showAchievement(achievement("B"));
    step();  // A taken
    // Escape goes down while A holds the window back: the broadcaster toggles, but over the game
    // over no pause window opens, and the run is not left.
    engine->input().pressKey(Key::Escape);
    step();
    EXPECT_TRUE(status().isPaused());
    EXPECT_FALSE(menu().showPause);
    EXPECT_TRUE(menu().showMenu);
    step();
    step();  // A out; B still queued
    EXPECT_TRUE(menu().showMenu);
    step();  // B taken
    step();
    step();
    EXPECT_TRUE(menu().showMenu);
    step();  // B out, nothing queued, but the check ran before B left
    EXPECT_TRUE(menu().showMenu);
    EXPECT_EQ(engine->sceneName(), "Zintaro");
    step();  // held down all along: leaves now
    EXPECT_FALSE(menu().showMenu);
    frame();
    EXPECT_EQ(engine->sceneName(), "StartMenu");
}

TEST_F(PopupQueue, HiddenOnTheThirdFrameThenBroughtDown) {
    MenuSceneConfig c;
    c.popupY = 0.9f;
    c.hideOnThirdFrame = true;
    open(c);
    auto& hide = *popup().getComponent<HideAchievementOn3Frame>();
    EXPECT_FLOAT_EQ(step().y, 0.9f);
    EXPECT_FLOAT_EQ(step().y, 0.9f);
    EXPECT_FLOAT_EQ(step().y, 1.9f);
    EXPECT_EQ(hide.frames(), 3);
    menu().showAchievement(achievement("Down"));
    step();
    EXPECT_FLOAT_EQ(step().y, 0.9f);
    EXPECT_EQ(hide.frames(), 5);
}

// The arcade scene's own pop-up, resized while it waits above the screen and while it is shown:
// each time its panel spans nine tenths of the new width, inside the screen, and holds both texts.
TEST(AchievementPopupLayout, ThePanelFollowsTheScreenAndHoldsItsTexts) {
    GameConfig::setBaseURLOverride("http://127.0.0.1:9");
    Engine::Options o = quietOptions();
    o.screenWidth = 1280;
    o.screenHeight = 720;
    Engine e(std::move(o));
    registerVollaryScenes(e);
    ASSERT_TRUE(e.openScene("Zintaro"));
    for (int k = 0; k < 4; ++k) e.frame(1.0 / 60.0);  // hidden on its third frame
    SceneObject& popup = *e.world().find("AchievementGUI");
    ASSERT_GT(popup.position().y, 1.f);
    TextOverlay& title = *popup.find("AchievementTitleText")->getComponent<TextOverlay>();
    TextOverlay& desc = *popup.find("AchievementDescriptionText")->getComponent<TextOverlay>();
    title.text = "Out of the nest";
    desc.text = "Pass your first tube";

    struct Case {
        int w, h;
        bool shown;
    };
    const Case cases[] = {{720, 1280, false}, {1920, 1080, true}, {405, 720, true}, {960, 540, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.shown ? " shown" : " hidden"));
        // Shown as the menus show it: one screen height down from where it waits.
        const bool wasHidden = popup.position().y > 1.f;
        if (c.shown == wasHidden) popup.setPosition(popup.position() + glm::vec3(0, c.shown ? -1.f : 1.f, 0));
        e.platform().setScreenSize(c.w, c.h);
        e.frame(1.0 / 60.0);
        ASSERT_EQ(popup.position().y <= 1.f, c.shown) << "the pop-up keeps its state across a resize";
        if (!c.shown) popup.setPosition(popup.position() - glm::vec3(0, 1.f, 0));
        const GuiRect panel = resolveOverlay(*popup.getComponent<ImageOverlay>(), c.w, c.h).rect;
        EXPECT_NEAR(panel.w, c.w * 0.9f, 1.f);
        EXPECT_GE(panel.x, 0.f);
        EXPECT_LE(panel.right(), static_cast<float>(c.w));
        EXPECT_GE(panel.y, 0.f);
        for (const TextOverlay* t : {&title, &desc}) {
            SCOPED_TRACE(t->text);
            const GuiRect r = resolveOverlay(*t, c.w, c.h).rect;
            EXPECT_GT(r.w, 0.f);
            EXPECT_GE(r.x, panel.x);
            EXPECT_LE(r.right(), panel.right());
            EXPECT_GE(r.y, panel.y);
            EXPECT_LE(r.bottom(), panel.bottom() + 0.5f);
        }
        if (!c.shown) popup.setPosition(popup.position() + glm::vec3(0, 1.f, 0));
    }
    GameConfig::clearBaseURLOverride();
}

}  // namespace
}  // namespace vollary::test
