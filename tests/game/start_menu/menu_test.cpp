// Start sequence, navigation, links and the screens that need no server.
#include <gtest/gtest.h>

#include "engine/overlay/overlay.h"
#include "game/scenes/about_links.h"
#include "game/shell/settings_keys.h"
#include "start_menu_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {

// Gives these tests a suite name of their own, apart from tests that use StartMenuFixture
// directly.
struct Menu : StartMenuFixture {};

TEST_F(Menu, StartsOnMainWithTheStoredNickAndAWaitingObserver) {
    // The callback prepares the engine before the start scene reads its settings. Storing the nick
    // after open() would be too late for the menu's start.
    open(1080, 1920, PlatformKind::Linux, [](Engine& e) { e.settings().setString(keys::Nick, "Wren"); });
    StartMenuGuiManager& m = menu();
    EXPECT_EQ(m.menu, "Main");
    EXPECT_EQ(m.currentNick(), "Wren");
    ASSERT_TRUE(m.rankingObserver());
    EXPECT_EQ(m.rankingObserver()->State, RankingObserver::REQUEST);
    EXPECT_EQ(m.LevelNames, (std::vector<std::string>{"1-1", "1-2", "1-3", "1-4", "1-5", "1-6", "1-7", "1-8", "1-9"}));
    // The launcher picks a picture by level position, so the two lists must stay the same length.
    EXPECT_EQ(m.LevelTextures.size(), m.LevelNames.size());
    // The saved field refers to its object by path, which must lead to the object that carries the
    // connector tag.
    EXPECT_EQ(m.fieldsToJson()["RanConnector"]["object"], engine->world().findWithTag("QuovaRankingConnector")->path());
}

// Two different defaults apply when no nick is stored: one is shown to the player, the other goes
// to the server.
TEST_F(Menu, FreshInstallShowsPlayerButSendsPlorrin) {
    open();
    EXPECT_EQ(menu().currentNick(), "Player");
    frame(3);
    bool sentPlorrin = false;
    for (const auto& line : engine->log().pending())
        if (line.find("/user/name/") != std::string::npos && line.find("name=Plorrin") != std::string::npos)
            sentPlorrin = true;
    EXPECT_TRUE(sentPlorrin);
}

// Both flags are needed: one covers the nick and the other the score, and either one left unset
// could cause a request.
TEST_F(Menu, SynchronisedPlayerSendsNothingAtStart) {
    open(1080, 1920, PlatformKind::Linux, [](Engine& e) {
        e.settings().setInt(keys::NickSynchronized, 1);
        e.settings().setInt(keys::ScoreSynchronized, 1);
    });
    frame(3);
    for (const auto& line : engine->log().pending()) EXPECT_EQ(line.find("http://"), std::string::npos) << line;
}

struct Handover {
    std::string requested;
    // Counted from 0 in LevelNames and pointing at the level after the requested one: "1-3" is at
    // 2, so the selection is 3, which is "1-4".
    int selection;
    std::string shown;  // the launcher's button or label
};

class LauncherHandover : public StartMenuFixture, public ::testing::WithParamInterface<Handover> {};

// The request travels in a static that the menu reads once at its start and then empties. If it
// stayed filled, the second opening of the scene below would land on the launcher again.
TEST_P(LauncherHandover, OpensOnTheLevelAfterTheRequestedOne) {
    const Handover h = GetParam();
    AdventureInfo::LevelThatWantsNextToBeLaunched = h.requested;
    // Only the key of "1-3" is set, so "1-4" can be played while "1-2", which depends on the key
    // of "1-1", is locked.
    open(1080, 1920, PlatformKind::Linux, [](Engine& e) { e.settings().setInt(keys::levelUnlocked("1-3"), 1); });
    EXPECT_EQ(menu().menu, "AventureLauncher");
    EXPECT_EQ(menu().levelSelection, h.selection);
    EXPECT_EQ(AdventureInfo::LevelThatWantsNextToBeLaunched, "");
    EXPECT_TRUE(has(h.shown)) << h.shown;
    SceneObject* intro = engine->world().find("LevelIntro");
    EXPECT_TRUE(intro->activeSelf());
    // A later start of the scene opens on the main menu.
    ASSERT_TRUE(engine->openScene("StartMenu"));
    frame();
    EXPECT_EQ(menu().menu, "Main");
}

INSTANTIATE_TEST_SUITE_P(Requests, LauncherHandover,
                         ::testing::Values(Handover{"1-3", 3, "Play 1-4"},       // just completed: unlocked
                                           Handover{"Aventura", 0, "Play 1-1"},  // not a level: the first one
                                           Handover{"1-1", 1, "Level 1-2 locked"},
                                           // one past the last: the last level's launcher
                                           Handover{"1-9", 9, "Level 1-9 locked"}));

TEST_F(Menu, LauncherPastTheEndShowsTheLastLevelsPicture) {
    AdventureInfo::LevelThatWantsNextToBeLaunched = "1-9";
    // The last level is opened by the key of the one before it, so this makes "1-9" playable even
    // though the selection is 9 and the last valid position is 8.
    open(1080, 1920, PlatformKind::Linux, [](Engine& e) { e.settings().setInt(keys::levelUnlocked("1-8"), 1); });
    auto* image = engine->world().find("LevelIntro")->getComponent<ImageOverlay>();
    EXPECT_EQ(image->image, menu().LevelTextures.back());
    EXPECT_TRUE(has("Play 1-9"));
}

// A level is open when the key of the level before it holds a nonzero value. The first level has
// no predecessor and is open from the start, "1-3" lacks the key of "1-2", "1-5" finds a stored 0,
// and "1-6" accepts the 7.
TEST_F(Menu, LevelLockFollowsThePredecessorsKey) {
    open(1080, 1920, PlatformKind::Linux, [](Engine& e) {
        e.settings().setInt(keys::levelUnlocked("1-1"), 1);
        e.settings().setInt(keys::levelUnlocked("1-4"), 0);
        e.settings().setInt(keys::levelUnlocked("1-5"), 7);
    });
    click("Start Game");
    click("Play Adventure");
    const std::pair<const char*, const char*> cases[] = {
        {"1-1", "Play 1-1"},         {"1-2", "Play 1-2"}, {"1-3", "Level 1-3 locked"},
        {"1-5", "Level 1-5 locked"}, {"1-6", "Play 1-6"},
    };
    for (auto [level, shown] : cases) {
        // The Back click of the previous round must have returned here. Otherwise the grid is not
        // on screen and the remaining rounds would be meaningless.
        ASSERT_EQ(menu().menu, "SelectLevel");
        // The kind limits the click to the level grid.
        click(level, "grid");
        EXPECT_EQ(menu().menu, "AventureLauncher");
        EXPECT_TRUE(has(shown)) << level;
        EXPECT_TRUE(engine->world().find("LevelIntro")->activeSelf());
        click("Back");
        // The level picture is a scene object outside the window, so leaving the launcher has to
        // switch it off separately.
        EXPECT_FALSE(engine->world().find("LevelIntro")->activeSelf());
    }
}

TEST_F(Menu, PlayLoadsTheLevelSceneAndAMissingOneKeepsTheMenu) {
    open(1080, 1920, PlatformKind::Linux, [](Engine& e) {
        e.addScene({"1-1", [](Engine& en) { en.world().create("LevelContent"); }});
        // The scene is registered by name but has nothing to build it, which makes loading fail.
        e.addScene({"1-2", nullptr});
        // This opens "1-2", so the failed load below comes from the missing content and not from
        // the lock.
        e.settings().setInt(keys::levelUnlocked("1-1"), 1);
    });
    click("Start Game");
    click("Play Adventure");
    click("1-2", "grid");
    click("Play 1-2");
    // That level has no content yet: the engine says so and the start menu stays.
    bool told = false;
    // Lines with "Level selection" also name the level but say nothing about the failed load, so
    // they are left out.
    for (const auto& line : engine->log().pending())
        if (line.find("1-2") != std::string::npos && line.find("Level selection") == std::string::npos) told = true;
    EXPECT_TRUE(told);
    EXPECT_EQ(engine->sceneName(), "StartMenu");
    EXPECT_EQ(menu().menu, "AventureLauncher");

    // The same menu must still work after the failed load, so the test goes on from it without
    // reopening.
    click("Back");
    click("1-1", "grid");
    click("Play 1-1");
    EXPECT_EQ(engine->sceneName(), "1-1");
    EXPECT_NE(engine->world().find("LevelContent"), nullptr);
}

TEST_F(Menu, TryZintaroOpensThePageOfThePlatform) {
    const AboutCredits& c = vollaryAboutCredits();
    const std::pair<PlatformKind, std::string> cases[] = {
        {PlatformKind::WP8, c.siblingPhoneStorePage},
        {PlatformKind::WinStoreArm, c.siblingPhoneStorePage},
        {PlatformKind::WinStoreX86, c.siblingWindowsStorePage},
        {PlatformKind::WinStoreX64, c.siblingWindowsStorePage},
        {PlatformKind::IOS, c.siblingMakerPage},
        {PlatformKind::Linux, c.siblingMakerPage},
    };
    for (const auto& [platform, page] : cases) {
        // Opens a fresh engine for each platform, so the list of opened addresses holds just the
        // one from this round.
        open(1080, 1920, platform);
        click("Try Zintaro");
        EXPECT_EQ(engine->platform().openedAddresses(), std::vector<std::string>{page}) << platformName(platform);
        EXPECT_EQ(menu().menu, "Main");
    }
}

TEST_F(Menu, AboutLinksOpenOnlyTheirFixedAddresses) {
    open();
    click("About");
    const AboutCredits& c = vollaryAboutCredits();
    std::vector<std::string> expected;
    for (const AboutLink* l :
         {&c.studioWeb, &c.studioAccount, &c.studioMail, &c.musicAuthor, &c.cheepAuthor, &c.crashAuthor}) {
        // From this link on, the captions lie further down the scrolling list and have to be
        // brought into view before they can be clicked.
        if (l == &c.musicAuthor) {
            menu().aboutScrollPosition = {0.f, 100000.f};  // the view clamps it to the bottom
            frame(2);
            // A position above zero shows that the list really scrolled, and one below the
            // requested value shows that it was clamped.
            EXPECT_GT(menu().aboutScrollPosition.y, 0.f);
            EXPECT_LT(menu().aboutScrollPosition.y, 100000.f);
        }
        click(l->caption, "button");
        expected.push_back(l->address);
    }
    // Compares the whole list in click order, so an extra or repeated opening fails as well.
    EXPECT_EQ(engine->platform().openedAddresses(), expected);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(c.studioMail.address.rfind("mailto:", 0), 0u);
    EXPECT_EQ(c.studioAccount.caption.front(), '@');
    EXPECT_TRUE(has("Version 1.6"));
    EXPECT_EQ(menu().menu, "About");
}

TEST(AboutAddresses, OnlyWebAndMailLinksReachTheSystem) {
    EXPECT_TRUE(isOpenableAddress("https://www.quova-studios.example/"));
    EXPECT_TRUE(isOpenableAddress("mailto:hello@quova-studios.example"));
    EXPECT_FALSE(isOpenableAddress("file:///etc/passwd"));
    EXPECT_FALSE(isOpenableAddress("javascript:alert(1)"));
    // An allowed scheme is not enough: something must follow it.
    EXPECT_FALSE(isOpenableAddress("https://"));
    EXPECT_FALSE(isOpenableAddress(""));
}

TEST_F(Menu, AboutScreenReadsTopToBottom) {
    open();
    click("About");
    const AboutCredits& c = vollaryAboutCredits();
    std::vector<std::string> texts;
    // Stays true once the scroll view has been met. Captions drawn before the view are skipped,
    // while the "Back" button drawn after it is still collected as the last text.
    bool inside = false;
    for (const auto& ctl : engine->gui().controls()) {
        if (ctl.kind == "scrollview") {
            inside = true;
            continue;
        }
        if (inside && (ctl.kind == "label" || ctl.kind == "button")) texts.push_back(ctl.text);
    }
    const std::vector<std::string> expected = {"Version 1.6",
                                               "",
                                               "Quova Studios",
                                               c.studioWeb.caption,
                                               c.studioAccount.caption,
                                               c.studioMail.caption,
                                               "",
                                               "Game Design and development",
                                               c.designer,
                                               "",
                                               "Aditional development",
                                               c.additionalDeveloper,
                                               "",
                                               "In-game music by",
                                               c.musicAuthor.caption,
                                               "Cheep sound by",
                                               c.cheepAuthor.caption,
                                               "Crash sound by",
                                               c.crashAuthor.caption,
                                               "Back"};
    EXPECT_EQ(texts, expected);
}

// A touch closes the screen only after a frame with no finger down. This keeps the touch that
// opened the help from closing it again at once.
TEST_F(Menu, HelpClosesOnATouchAfterAFrameWithout) {
    open();
    auto* help = engine->world().find("HelpTexture");
    // A finger already down when the help screen opens keeps it open.
    engine->input().touch(1, TouchPhase::Began, {500, 500});
    menu().menu = "Help";
    frame(3);
    EXPECT_TRUE(help->activeSelf());
    EXPECT_EQ(menu().menu, "Help");
    // The overlay shows the number of current touches, which confirms that the finger is still
    // seen while the screen stays open.
    EXPECT_EQ(engine->world().find("Chivatex")->getComponent<TextOverlay>()->text, "input: 1");
    engine->input().touch(1, TouchPhase::Ended, {500, 500});
    // These frames have no touch, so from here on the next one counts as a wish to close.
    frame(2);
    EXPECT_EQ(menu().menu, "Help");
    EXPECT_TRUE(help->activeSelf());
    // The window of the help screen is empty.
    int inWindow = 0;
    for (const auto& c : engine->gui().controls())
        if (c.window && c.kind != "window") ++inWindow;
    EXPECT_EQ(inWindow, 0);
    // One frame is enough for this new touch to close the screen and hide its picture.
    engine->input().touch(2, TouchPhase::Began, {100, 100});
    frame();
    EXPECT_EQ(menu().menu, "Main");
    EXPECT_FALSE(help->activeSelf());
}

TEST_F(Menu, GameServicesCallbackStoresOnlySuccess) {
    open();
    menu().gpgAuthenticateCallback(false);
    EXPECT_EQ(settings().getInt(keys::GPGAuthenticated, 0), 0);
    // getInt returns the given default for a missing key, so it cannot tell a stored 0 from
    // nothing stored. This check shows that a failure writes nothing.
    EXPECT_FALSE(settings().has(keys::GPGAuthenticated));
    menu().gpgAuthenticateCallback(true);
    EXPECT_EQ(settings().getInt(keys::GPGAuthenticated, 0), 1);
}

// A fraction is kept when there is one, as in 2.5, while zero and negative whole scores lose the
// point like positive ones.
TEST(RankingRows, ScoresPrintWithoutADecimalPointWhenWhole) {
    EXPECT_EQ(StartMenuGuiManager::formatScore(57.f), "57");
    EXPECT_EQ(StartMenuGuiManager::formatScore(0.f), "0");
    EXPECT_EQ(StartMenuGuiManager::formatScore(-3.f), "-3");
    EXPECT_EQ(StartMenuGuiManager::formatScore(2.5f), "2.5");
    RankingEntry e{57, "Wren", 57.f, "android", true};
    // The row joins place, name and score with the given separator. The platform text and the flag
    // of the entry do not appear in it.
    EXPECT_EQ(StartMenuGuiManager::rankingRowText(e, "\t"), "57\tWren\t57");
    EXPECT_EQ(StartMenuGuiManager::rankingRowText(e, "\t\t"), "57\t\tWren\t\t57");
}

}  // namespace
