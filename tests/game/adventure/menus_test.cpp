// The adventure in-game menus: level completed or game over, the completion key, "Next Level" and
// "Try again" by the level's place in the scene list, held Escape.
#include <gtest/gtest.h>

#include "game/shell/game_config.h"
#include "tests/game/adventure/adventure_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {
// The requested level is static and outlives a test's world. Clearing it at both ends keeps a
// request from leaking between tests, and the destructor also runs when a failed ASSERT leaves the
// test early.
struct Reset {
    Reset() { AdventureInfo::LevelThatWantsNextToBeLaunched.clear(); }
    ~Reset() { AdventureInfo::LevelThatWantsNextToBeLaunched.clear(); }
};
}  // namespace

TEST(AdventureMenus, AWinOffersTheNextLevelOrTryAgainByPlaceInTheSceneList) {
    struct Case {
        const char* scene;
        bool nextLevel;
    };
    // Among these scenes 1-9 alone offers a retry. Names outside the numbered pattern, such as
    // Practice, still get the next level button.
    for (Case c :
         {Case{"1-1", true}, Case{"1-8", true}, Case{"1-9", false}, Case{"Aventura", true}, Case{"Practice", true}}) {
        SCOPED_TRACE(c.scene);
        Reset reset;
        AdventureWorld a({.scene = c.scene, .numObstacles = 2, .intro = 2});
        a.win();
        ASSERT_TRUE(a.h->GetVictory());
        EXPECT_TRUE(a.shown("\nLevel completed\n"));
        EXPECT_EQ(a.shown("Next Level"), c.nextLevel);
        EXPECT_EQ(a.shown("Try again"), !c.nextLevel);
        EXPECT_TRUE(a.shown("Back to main menu"));
        EXPECT_FALSE(a.shown("Best Score: 0"));
        // The key is built from the scene name, and its spelling must match what the game stores.
        EXPECT_EQ(a.engine->settings().getInt("Level " + std::string(c.scene) + " unloked", 0), 1);
        if (c.nextLevel) {
            a.click("Next Level");
            // The request holds the level just won, not the one to play next. The start menu scene
            // is seen after the following frame.
            EXPECT_EQ(AdventureInfo::LevelThatWantsNextToBeLaunched, c.scene);
            a.frame();
            EXPECT_EQ(a.engine->sceneName(), "StartMenu");
        } else {
            // A retry restarts the flight inside the same scene instead of loading one.
            a.click("Try again");
            EXPECT_FALSE(a.h->GetVictory());
            EXPECT_GT(a.h->velocity, 0.f);
            EXPECT_FALSE(a.menu->showMenu);
            EXPECT_EQ(a.engine->sceneName(), "1-9");
        }
    }
}

TEST(AdventureMenus, ACrashShowsGameOverAndNeverWritesTheKey) {
    Reset reset;
    AdventureWorld a({.scene = "1-4"});
    // A key of another level, set beforehand, shows that a crash neither writes its own key nor
    // clears others.
    a.engine->settings().setInt("Level 1-3 unloked", 1);
    a.frame();
    SceneObject& wall = a.engine->world().create("Wall");
    a.h->onContact(wall);
    a.frames(2);
    EXPECT_TRUE(a.shown("Game Over"));
    EXPECT_TRUE(a.shown("Try again"));
    EXPECT_FALSE(a.shown("Next Level"));
    EXPECT_EQ(a.engine->settings().getInt("Level 1-4 unloked", 0), 0);
    EXPECT_EQ(a.engine->settings().getInt("Level 1-3 unloked", 0), 1);
    a.click("Try again");
    EXPECT_GT(a.h->velocity, 0.f);
    EXPECT_EQ(a.engine->sceneName(), "1-4");
}

TEST(AdventureMenus, AnEarlierWinIsKeptAfterACrash) {
    Reset reset;
    AdventureWorld a({.scene = "1-2"});
    a.engine->settings().setInt("Level 1-2 unloked", 1);
    a.frame();
    SceneObject& wall = a.engine->world().create("Wall");
    a.h->onContact(wall);
    a.frames(2);
    // A loss must leave the stored 1 alone rather than overwrite it with 0.
    EXPECT_EQ(a.engine->settings().getInt("Level 1-2 unloked", 0), 1);
}

TEST(AdventureMenus, HeldEscapeOnTheWonMenuLeavesWithoutAskingForTheNextLevel) {
    Reset reset;
    AdventureWorld a({.scene = "1-3", .numObstacles = 2, .intro = 2});
    a.win();
    // The key is never released, so it counts as held through both frames.
    a.engine->input().pressKey(Key::Escape);
    a.frames(2);
    EXPECT_EQ(a.engine->sceneName(), "StartMenu");
    EXPECT_EQ(AdventureInfo::LevelThatWantsNextToBeLaunched, "");
}
