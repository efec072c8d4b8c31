// The adventure forward motion: obstacles from the bag, upside-down stretches, the bird house,
// victory and the glide into the nest, restarts.
#include <gtest/gtest.h>

#include <limits>

#include "game/adventure/level_progress_bar.h"
#include "tests/game/adventure/adventure_fixture.h"

using namespace vollary;
using namespace vollary::test;

TEST(AdventureMotion, PlacesEveryObstacleThenTheHouseThenNothing) {
    // Five intro obstacles, three specials and twelve more ordinary ones make up the twenty.
    AdventureWorld a({.numObstacles = 20, .intro = 5, .description = {1, 2, 1}});
    a.flyUntilHousePlaced();
    // Many more frames after the house, so that any further placement would show in the segment
    // count.
    a.frames(600);
    const auto& s = a.h->segments();
    ASSERT_EQ(s.size(), 22u);  // start, 20 obstacles, house
    EXPECT_EQ(a.h->placed(), 21);
    int specials = 0;
    // Index 0 is the start segment, so index i is the i-th obstacle and the intro takes indices 1
    // to 5.
    for (size_t i = 1; i <= 20; ++i) {
        const std::string name = s[i]->name();
        if (name.rfind("Special", 0) == 0) {
            ++specials;
            EXPECT_GT(i, 5u) << "a special obstacle in the intro";
        }
        // Laid end to end, 10 apart.
        EXPECT_FLOAT_EQ(s[i]->position().x, 10.f * static_cast<float>(i));
    }
    EXPECT_EQ(specials, 3);
    EXPECT_EQ(s[21]->name(), "BirdHouse(Clone)");
    // The house is segment 21 and stands at x 210, which is also the win point.
    EXPECT_FLOAT_EQ(a.h->winX(), 210.f);
}

TEST(AdventureMotion, AFlippingObstacleTurnsEverySegmentAfterItUpsideDown) {
    struct Case {
        const char* what;
        int numObstacles;
        std::vector<int> description, inverted;
        bool houseUpsideDown;
    };
    // Seven ordinary intro obstacles, so the special ones come 8th (and 9th).
    const Case cases[] = {
        {"one flip at the 8th: the house hangs", 8, {1}, {-1}, true},
        {"a second flip at the 9th turns back", 9, {1, 1}, {-1}, false},
        {"a token listed twice flips once", 8, {1}, {-1, -1}, true},
        {"an ordinary token can flip too", 8, {1}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdventureWorld a({.ordinary = 1,
                          .special = 1,
                          .numObstacles = c.numObstacles,
                          .intro = 7,
                          .description = c.description,
                          .inverted = c.inverted});
        a.flyUntilHousePlaced();
        const auto& s = a.h->segments();
        ASSERT_EQ(static_cast<int>(s.size()), c.numObstacles + 2);
        // The flipping obstacle in 8th place is itself still upright; the turn takes effect from
        // the next segment on.
        for (size_t i = 1; i <= 8; ++i) EXPECT_FALSE(a.upsideDown(i)) << "obstacle " << i;
        // With nine obstacles the 9th is placed under the first flip and then ends it, so the
        // house after it stands upright.
        if (c.numObstacles == 9) {
            EXPECT_TRUE(a.upsideDown(9)) << "the second flip gate itself is placed upside down";
        }
        EXPECT_EQ(a.upsideDown(s.size() - 1), c.houseUpsideDown);
        // Turning keeps x: the segments still join end to end.
        for (size_t i = 1; i < s.size(); ++i) EXPECT_FLOAT_EQ(s[i]->position().x, 10.f * static_cast<float>(i));
        const glm::vec3 house = s.back()->position();
        // The nest lies 3.6 ahead of the house's root and 5.35 above it, or 5.35 below it when the
        // house hangs.
        EXPECT_FLOAT_EQ(a.h->nest().x, house.x + 3.6f);
        EXPECT_FLOAT_EQ(a.h->nest().y, c.houseUpsideDown ? house.y - 5.35f : house.y + 5.35f);
    }
}

TEST(AdventureMotion, TheWinPointIsReachedExactly) {
    AdventureWorld a({.numObstacles = 3, .intro = 3});
    a.flyUntilHousePlaced();
    const float W = a.h->winX();
    ASSERT_FLOAT_EQ(W, 40.f);
    // A speed this small moves the bird about 1.7e-8 per frame, far less than the gap between
    // neighbouring floats near 40. The bird therefore stays exactly where the test puts it, yet
    // does not count as stopped.
    a.h->velocity = 1e-6f;
    // The largest float below the win point must not win; the win point itself must, so the
    // comparison includes equality.
    a.bird->setPosition({std::nextafter(W, 0.f), 3.f, 0.f});
    a.frame();
    EXPECT_FALSE(a.h->GetVictory());
    a.bird->setPosition({W, 3.f, 0.f});
    a.frame();
    EXPECT_TRUE(a.h->GetVictory());
    EXPECT_EQ(a.h->velocity, 0.f);
    EXPECT_FALSE(a.rb->useGravity);
    // In the frame of victory the record keeper already hears of it.
    EXPECT_FALSE(a.am->isPlaying);
    EXPECT_TRUE(a.am->victory);
    EXPECT_TRUE(a.menu->showMenu);
    bool logged = false;
    // The log line is matched whole, so the numbers must print as 40 without decimals.
    for (const std::string& line : a.engine->log().pending()) logged |= line == "Victory! position40 winpoint: 40";
    EXPECT_TRUE(logged);
}

TEST(AdventureMotion, TheGlideCoversItsFractionOfWhatIsLeftEachFrame) {
    struct Case {
        float lerp, fraction;
    };
    // The glide factor is clamped to 1, so 2.5 behaves like 1 and lands in one frame. With 0.1 the
    // distance left shrinks to 0.9 of its value per frame, and with 0 the bird stays where it won.
    for (Case c : {Case{0.f, 0.f}, Case{0.1f, 0.1f}, Case{1.f, 1.f}, Case{2.5f, 1.f}}) {
        SCOPED_TRACE(c.lerp);
        AdventureWorld a({.numObstacles = 2, .intro = 2, .victoryLerp = c.lerp});
        a.flyUntilHousePlaced();
        // At speed 5 a frame covers about 0.083, more than the 0.01 left, so the bird crosses the
        // win point by its own motion. The loop below gives it up to 60 further frames.
        a.bird->setPosition({a.h->winX() - 0.01f, 3.f, 0.f});
        // The tilt gives the glide a rotation to undo; with a full step it must be level after one
        // frame.
        a.bird->setLocalEulerAngles({0.f, 0.f, 40.f});
        a.frame();  // reaches the win point
        for (int k = 0; k < 60 && !a.h->GetVictory(); ++k) a.frame();
        ASSERT_TRUE(a.h->GetVictory());
        const glm::vec3 nest = a.h->nest();
        // Measured after victory is set, so the single frame below is one pure glide step.
        const glm::vec3 before = a.bird->position();
        a.frame();
        const glm::vec3 after = a.bird->position();
        EXPECT_NEAR(glm::length(nest - after), glm::length(nest - before) * (1.f - c.fraction), 1e-4f);
        // Never beyond the nest.
        EXPECT_LE(after.x, nest.x + 1e-5f);
        if (c.fraction == 1.f) {
            EXPECT_NEAR(glm::length(a.bird->rotation() - glm::quat(1, 0, 0, 0)), 0.f, 1e-5f);
        }
    }
}

TEST(AdventureMotion, TooFewObstaclesForTheBagPlaceNoHouseAndNeverWin) {
    // Two intro obstacles and two specials make four tokens, one more than the level's three
    // obstacles. The four are placed, giving five segments with the start.
    AdventureWorld a({.numObstacles = 3, .intro = 2, .description = {1, 2}});
    a.frames(800);
    for (int i = 0; i < 800; ++i) {
        a.hold();
        a.frame();
    }
    EXPECT_EQ(a.h->segments().size(), 5u);  // start and every token of the bag, no house
    // The win point keeps its initial huge value because no house set it, so the bird flies on
    // without winning.
    EXPECT_EQ(a.h->winX(), std::numeric_limits<float>::max());
    EXPECT_FALSE(a.h->GetVictory());
    EXPECT_GT(a.h->velocity, 0.f);
}

TEST(AdventureMotion, AHandBuiltLevelPlacesNothingAndStillCrashes) {
    AdventureWorld a({.levelBuild = true});
    a.frames(120);
    EXPECT_TRUE(a.h->segments().empty());
    SceneObject& wall = a.engine->world().create("Wall");
    // The contact is delivered by hand, without a collision. The speed drops to zero at once,
    // while the menu is checked after the next frame.
    a.h->onContact(wall);
    EXPECT_EQ(a.h->velocity, 0.f);
    a.frame();
    EXPECT_TRUE(a.menu->showMenu);
    EXPECT_FALSE(a.h->GetVictory());
}

TEST(AdventureMotion, TryAgainStartsUprightWithANewBagAndAnUnreachableWinPoint) {
    AdventureWorld a(
        {.ordinary = 5, .special = 1, .numObstacles = 12, .intro = 3, .description = {1, 1}, .inverted = {-1}});
    a.frame();
    // A copy, because restartGame() replaces the bag and the old order is needed for the
    // comparison. The frame before it lets the components start, so that a bag exists.
    const std::deque<int> first = a.h->bag()->tokens();
    a.flyUntilHousePlaced();
    a.bird->setPosition({a.h->winX(), 3.f, 0.f});
    a.frame();
    ASSERT_TRUE(a.h->GetVictory());
    // Restarting from the won state has the most to undo: victory, gravity switched off, a finite
    // win point, the placed count and the bird's position.
    a.h->restartGame();
    EXPECT_FALSE(a.h->GetVictory());
    EXPECT_FALSE(a.h->placingInverted());
    EXPECT_EQ(a.h->placed(), 0);
    EXPECT_EQ(a.h->winX(), std::numeric_limits<float>::max());
    EXPECT_EQ(a.h->velocity, 5.f);
    EXPECT_EQ(a.bird->position(), glm::vec3(0.f, 10.f, 0.f));
    EXPECT_TRUE(a.rb->useGravity);
    const std::deque<int> second = a.h->bag()->tokens();
    EXPECT_NE(first, second);
    EXPECT_EQ(second.size(), 12u);
    // The new bag keeps the level's rules although its order differs: three ordinary tokens first,
    // then two tokens -1 somewhere among the other nine.
    for (int k = 0; k < 3; ++k) EXPECT_GE(second[static_cast<size_t>(k)], 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), -1), 2);
    a.frame();
    EXPECT_EQ(a.h->segments().size(), 2u);  // a fresh start segment and the first obstacle
}

TEST(AdventureMotion, ContactsAfterVictoryNudgeButTheGlideGoesOn) {
    AdventureWorld a({.numObstacles = 2, .intro = 2, .victoryLerp = 0.1f});
    a.flyUntilHousePlaced();
    a.bird->setPosition({a.h->winX(), 3.f, 0.f});
    a.frame();
    ASSERT_TRUE(a.h->GetVictory());
    SceneObject& twig = a.engine->world().create("Twig");
    // The contact shows the blood but does not take the victory back.
    a.h->onContact(twig);
    EXPECT_TRUE(a.blood->activeSelf());
    EXPECT_TRUE(a.h->GetVictory());
    // Measured after the contact, so any jolt from it is already included and the next frame must
    // still bring the bird closer.
    const float left = glm::length(a.h->nest() - a.bird->position());
    a.frame();
    EXPECT_LT(glm::length(a.h->nest() - a.bird->position()), left);
}

TEST(AdventureMotion, PausedNothingMovesAndTheBodyIsFrozen) {
    AdventureWorld a({});
    a.frames(3);
    // A vertical speed that differs from zero shows that resume() gives back the motion held
    // before the pause.
    a.rb->velocity = {0.f, 2.f, 0.f};
    a.h->pause();
    const glm::vec3 at = a.bird->position();
    a.frames(30);
    EXPECT_EQ(a.bird->position(), at);
    EXPECT_TRUE(a.h->paused());
    a.h->resume();
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 2.f);
    EXPECT_FALSE(a.h->paused());
}

TEST(AdventureProgress, TheBarCountsTheObstaclesBehindTheBirdAndFillsOnTheWin) {
    AdventureWorld a({.numObstacles = 4, .intro = 4});
    SceneObject& barObj = a.engine->world().create("LevelProgress");
    auto& fill = a.engine->world().create("Fill", &barObj).addComponent<ImageOverlay>();
    auto& bar = barObj.addComponent<LevelProgressBar>();
    bar.bird = a.bird;
    bar.fill = &fill;
    bar.fullWidth = 200.f;
    a.frame();
    EXPECT_EQ(bar.obstaclesInLevel(), 4);
    EXPECT_EQ(bar.obstaclesPassed(), 0);
    // Obstacles stand at x 10, 20, 30 and 40; beyond the second one, half the bar is full.
    a.flyUntilHousePlaced();
    // Nearly stops the bird, so the bar is judged by the position set on the next line.
    a.h->velocity = 1e-6f;
    a.bird->setPosition({25.f, 3.f, 0.f});
    a.frame();
    EXPECT_EQ(bar.obstaclesPassed(), 2);
    // Two of four obstacles passed fill half of the 200 pixel width.
    EXPECT_FLOAT_EQ(fill.pixelInset.z, 100.f);
    a.bird->setPosition({a.h->winX(), 3.f, 0.f});
    // The first frame brings the victory; the second surely updates the bar after it.
    a.frames(2);
    EXPECT_EQ(bar.obstaclesPassed(), 4);
    EXPECT_FLOAT_EQ(fill.pixelInset.z, 200.f);
}
