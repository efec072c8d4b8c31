// The arcade in-game menus: windows, their contents and actions, Escape, and the broadcaster.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/ingame_gui/links.h"
#include "game/scenes/about_links.h"
#include "menu_fixture.h"

namespace vollary::test {
namespace {

// Checks the window rectangles as plain arithmetic first, then plays the menus in the fixture's
// arcade scene. Most tests follow one path: open the scene, crash or press Escape, run a frame so
// that the window is drawn, then click or press a key and look at flags, music, scene name or
// opened pages. Flags are read right after the click, while a change of scene is read one frame
// later. The last tests repeat the sibling game's button for a range of platforms and compare its
// links with the start menu's credits.
struct RectCase {
    int w, h, wp, hp;
    GuiRect pause, menu;
};

TEST(InGameWindowRects, WholePixelsCentredAndUpper) {
    // Both windows share size and x and differ in y. For the first row the width is 1080 * 80 /
    // 100 = 864 and x is (1080 - 864) / 2 = 108. The height is 960, so the pause window sits at
    // (1920 - 960) / 2 = 480 and the game-over window at 960 / 9 = 106, cut down from 106.67.
    const RectCase cases[] = {
        {1080, 1920, 80, 50, {108, 480, 864, 960}, {108, 106, 864, 960}},
        {720, 1280, 80, 50, {72, 320, 576, 640}, {72, 71, 576, 640}},
        // 320 * 85 / 100 = 272 exactly; 480 * 55 / 100 = 264; (480 - 264) / 9 = 24.
        {320, 480, 85, 55, {24, 108, 272, 264}, {24, 24, 272, 264}},
        // Truncation: 2048 * 33 / 100 = 675 (675.84), (2048 - 675) / 2 = 686 (686.5); 1536 * 77 / 100 = 1182.
        {2048, 1536, 33, 77, {686, 177, 675, 1182}, {686, 39, 675, 1182}},
    };
    for (const RectCase& c : cases) {
        EXPECT_EQ(InGameMenus::pauseWindowRect(c.w, c.h, c.wp, c.hp), c.pause) << c.w << "x" << c.h;
        EXPECT_EQ(InGameMenus::menuWindowRect(c.w, c.h, c.wp, c.hp), c.menu) << c.w << "x" << c.h;
    }
}

TEST_F(MenuFixture, GameOverWindowRectangleAndContents) {
    open();
    crash();
    ASSERT_TRUE(menu().showMenu);
    frame();
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0], (GuiRect{108, 106, 864, 960}));
    // The comparison covers order as well as wording, so a new button or a swapped row has to be
    // changed here too. The score is 0 because no record has been stored.
    const std::vector<std::string> expected{"Game Over", "Try again", "Back to main menu", "Try Zintaro",
                                            "Best Score: 0"};
    EXPECT_EQ(captions(), expected);
    EXPECT_EQ(control("Game Over")->kind, "label");
    EXPECT_EQ(control("Try again")->kind, "button");
    EXPECT_EQ(control("Best Score: 0")->kind, "label");
}

TEST_F(MenuFixture, GameOverStylesFollowTheSkins) {
    open();
    crash();
    frame();
    // a = 1080: titles a / 11, "Try again" a / 9, the other buttons a / 11, labels a / 10.
    EXPECT_EQ(control("Game Over")->fontSize, 98);
    EXPECT_EQ(control("Try again")->fontSize, 120);
    EXPECT_EQ(control("Back to main menu")->fontSize, 98);
    EXPECT_EQ(control("Try Zintaro")->fontSize, 98);
    EXPECT_EQ(control("Best Score: 0")->fontSize, 108);
}

TEST_F(MenuFixture, BestScoreReadsTheStoredRecord) {
    open();
    // The game-over window takes its score from the stored "Tubes" value, and the digits appear
    // without separators.
    engine->settings().setInt("Tubes", 1234567);
    crash();
    frame();
    EXPECT_TRUE(shown("Best Score: 1234567"));
}

TEST_F(MenuFixture, TryAgainRestartsInPlace) {
    open();
    crash();
    frame();
    // Moves the bird well away from its start, so the height of 10 checked below can only come
    // from the restart.
    bird().setPosition({40.f, -3.f, 0.f});
    click("Try again");
    EXPECT_FALSE(menu().showMenu);
    // The click has already acted when it returns: the restart sets the speed and the bird's
    // position in the release frame, and the scene stays the same.
    EXPECT_EQ(mover().velocity, 5.f);
    EXPECT_EQ(bird().position().y, 10.f);
    EXPECT_EQ(engine->sceneName(), "Zintaro");
    frame();
    EXPECT_TRUE(windows().empty());
    EXPECT_EQ(engine->sceneName(), "Zintaro");
}

TEST_F(MenuFixture, BackToMainMenuStopsTheMusicAndLoadsTheStartMenu) {
    open();
    crash();
    frame();
    // Without this check, music that never started would pass the later test for silence.
    ASSERT_TRUE(music().isPlaying());
    click("Back to main menu");
    // The menu closes and the music stops in the click's own frame. Both are read before the next
    // frame, because the start menu then replaces the scene and the bird can no longer be looked
    // up.
    EXPECT_FALSE(menu().showMenu);
    EXPECT_FALSE(music().isPlaying());
    frame();
    EXPECT_EQ(engine->sceneName(), "StartMenu");
    EXPECT_NE(engine->world().find("StartMenuMarker"), nullptr);
}

TEST_F(MenuFixture, BackToMainMenuWithoutAStartMenuYetIsLoggedAndStays) {
    MenuSceneConfig c;
    // The start menu is listed without a builder, so the request to load it cannot be met and the
    // arcade scene has to stay open.
    c.startMenuBuilt = false;
    open(c);
    crash();
    frame();
    // Empties the log first, so that a match below can only come from the click and the frame
    // after it.
    engine->log().takeLines();
    click("Back to main menu");
    frame();
    EXPECT_EQ(engine->sceneName(), "Zintaro");
    const auto lines = engine->log().takeLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("'StartMenu'") != std::string::npos; }));
}

TEST_F(MenuFixture, EscapeOnTheGameOverMenuLeaves) {
    open();
    crash();
    frame();
    // The key is left down, since leaving the game-over menu needs Escape to be held when the
    // frame runs.
    engine->input().pressKey(Key::Escape);
    frame();
    EXPECT_FALSE(menu().showMenu);
    EXPECT_FALSE(music().isPlaying());
    frame();
    EXPECT_EQ(engine->sceneName(), "StartMenu");
}

TEST_F(MenuFixture, EscapeWhilePausedDoesNotLeave) {
    open();
    frame();
    engine->input().pressKey(Key::Escape);
    frame(3);  // held on: the pause window stays and the run is not left
    EXPECT_TRUE(menu().showPause);
    EXPECT_EQ(engine->sceneName(), "Zintaro");
}

TEST_F(MenuFixture, EscapePressedAndReleasedInOneFrameIsNoHold) {
    open();
    crash();
    frame();
    engine->input().pressKey(Key::Escape);
    // Press and release both come before the frame, so the key is already up when the menu looks
    // for a hold.
    engine->input().releaseKey(Key::Escape);
    frame(3);
    EXPECT_EQ(engine->sceneName(), "Zintaro");
}

TEST_F(MenuFixture, PauseWindowCentredWithItsContents) {
    open();
    frame();
    engine->input().pressKey(Key::Escape);
    frame();
    engine->input().releaseKey(Key::Escape);
    // One press has to reach all three in the same frame: the broadcaster, the pause window and
    // the bird's motion.
    ASSERT_TRUE(status().isPaused());
    ASSERT_TRUE(menu().showPause);
    ASSERT_TRUE(mover().paused());
    frame();
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0], (GuiRect{108, 480, 864, 960}));
    const std::vector<std::string> expected{"Pause", "Resume", "Back to main menu"};
    EXPECT_EQ(captions(), expected);
}

TEST_F(MenuFixture, ResumeGoesThroughTheBroadcaster) {
    open();
    frame();
    engine->input().pressKey(Key::Escape);
    frame();
    // Escape must be up again before the press further down, or that one would not count as a new
    // press.
    engine->input().releaseKey(Key::Escape);
    frame();
    click("Resume");
    // The broadcaster's own state is checked as well as the window. If the button closed only the
    // window, the broadcaster would still count as paused and the next Escape would resume instead
    // of pausing.
    EXPECT_FALSE(status().isPaused());
    EXPECT_FALSE(menu().showPause);
    EXPECT_FALSE(mover().paused());
    frame();
    EXPECT_TRUE(windows().empty());
    // The next Escape pauses again.
    engine->input().pressKey(Key::Escape);
    frame();
    EXPECT_TRUE(status().isPaused());
    EXPECT_TRUE(menu().showPause);
}

TEST_F(MenuFixture, BackToMainMenuFromThePause) {
    open();
    frame();
    engine->input().pressKey(Key::Escape);
    frame();
    engine->input().releaseKey(Key::Escape);
    frame();
    click("Back to main menu");
    frame();
    EXPECT_EQ(engine->sceneName(), "StartMenu");
}

TEST_F(MenuFixture, PauseAndResumeLeaveTheGameOverMenuAlone) {
    open();
    crash();
    // Called directly, without the broadcaster, to show that the menu itself ignores a pause while
    // the game-over menu is up.
    menu().pause();
    EXPECT_FALSE(menu().showPause);
    menu().showPause = true;  // as if it had been open; a resume over the game over leaves it
    menu().resume();
    EXPECT_TRUE(menu().showPause);
}

struct PlatformCase {
    PlatformKind platform;
    bool button;
    // Compared only where the button exists; the Android case leaves it empty and returns before
    // the click.
    std::string_view opens;
};

class CrossPromotion : public MenuFixture, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(CrossPromotion, ButtonAndPageByPlatform) {
    const PlatformCase& p = GetParam();
    MenuSceneConfig c;
    c.platform = p.platform;
    open(c);
    crash();
    frame();
    EXPECT_EQ(shown("Try Zintaro"), p.button);
    if (!p.button) return;
    click("Try Zintaro");
    // Exactly one page may open for a click, so a button that acts on both press and release would
    // fail here.
    ASSERT_EQ(engine->platform().openedAddresses().size(), 1u);
    EXPECT_EQ(engine->platform().openedAddresses()[0], p.opens);
    // Opening the page does not end the game-over menu; the player can still choose to restart or
    // leave.
    EXPECT_TRUE(menu().showMenu);
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, CrossPromotion,
    ::testing::Values(PlatformCase{PlatformKind::Android, false, ""},
                      PlatformCase{PlatformKind::WP8, true, links::kZintaroPhoneStorePage},
                      PlatformCase{PlatformKind::WinStoreArm, true, links::kZintaroPhoneStorePage},
                      PlatformCase{PlatformKind::WinStoreX86, true, links::kZintaroWindowsStorePage},
                      PlatformCase{PlatformKind::WinStoreX64, true, links::kZintaroWindowsStorePage},
                      PlatformCase{PlatformKind::IOS, true, links::kZintaroMakerPage},
                      PlatformCase{PlatformKind::Linux, true, links::kZintaroMakerPage},
                      PlatformCase{PlatformKind::WebGL, true, links::kZintaroMakerPage}));

TEST(CrossPromotionLinks, SameAsTheStartMenus) {
    const AboutCredits& credits = vollaryAboutCredits();
    // The start menu's credits and the in-game button each pick a page by platform, and this keeps
    // the two choices equal. A link changed on one side only fails here.
    for (PlatformKind p : {PlatformKind::WP8, PlatformKind::WinStoreArm, PlatformKind::WinStoreX86,
                           PlatformKind::WinStoreX64, PlatformKind::Linux, PlatformKind::IOS, PlatformKind::Flash})
        EXPECT_EQ(credits.siblingPageFor(p), links::tryZintaroAddress(p));
    for (std::string_view a :
         {links::kZintaroPhoneStorePage, links::kZintaroWindowsStorePage, links::kZintaroMakerPage})
        EXPECT_EQ(a.substr(0, 8), "https://");
}

}  // namespace
}  // namespace vollary::test
