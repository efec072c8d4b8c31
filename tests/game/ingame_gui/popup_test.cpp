// The achievement pop-up queue: order, timing in frames, the game-over window held back, Escape.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vollary::test
