// The adventure flap control: the level's gravity, the climb cap, the altitude cap, the look rule.
#include <gtest/gtest.h>

#include "tests/game/adventure/adventure_fixture.h"

using namespace vollary;
using namespace vollary::test;

// Gravity is read back after one frame, so the value from the level config has had time to reach
// the physics world.
TEST(AdventureFlap, TheLevelSetsTheWorldGravity) {
    AdventureWorld a({.gravity = -20.f});
    a.frame();
    EXPECT_EQ(a.engine->physics().gravity(), glm::vec3(0.f, -20.f, 0.f));
}

TEST(AdventureFlap, AFlapIsRefusedAtTheClimbCap) {
    struct Case {
        float before, after;
        bool chirps;
    };
    // A flap adds 12 to the current vertical speed instead of replacing it: 29 becomes 41 and -5
    // becomes 7. The cap is compared with the speed before the flap, so the result may exceed it,
    // while a bird already at 30 keeps its speed and stays silent.
    for (Case c : {Case{29.f, 41.f, true}, Case{30.f, 30.f, false}, Case{35.f, 35.f, false}, Case{-5.f, 7.f, true}}) {
        SCOPED_TRACE(c.before);
        AdventureWorld a({});
        a.frame();
        // Counted after the first frame, so the comparison below sees just the chirp of this flap.
        const int chirps = a.chirp->plays;
        a.rb->velocity = {0.f, c.before, 0.f};
        a.engine->input().pressKey(Key::Space);
        a.frame();
        EXPECT_FLOAT_EQ(a.rb->velocity.y, c.after);
        EXPECT_EQ(a.chirp->plays > chirps, c.chirps);
    }
}

TEST(AdventureFlap, AFlapAboveTheAltitudeCapStopsTheClimb) {
    struct Case {
        float y, after;
    };
    // The altitude limit itself still allows a flap: at 550 the speed goes from 0 to 12, at 551 it
    // stays 0.
    for (Case c : {Case{551.f, 0.f}, Case{550.f, 12.f}}) {
        SCOPED_TRACE(c.y);
        AdventureWorld a({});
        a.frame();
        a.bird->setPosition({a.bird->position().x, c.y, 0.f});
        a.rb->velocity = {0.f, 0.f, 0.f};
        a.engine->input().pressKey(Key::Space);
        a.frame();
        EXPECT_FLOAT_EQ(a.rb->velocity.y, c.after);
    }
    // Without a flap the bird may coast above the cap.
    AdventureWorld a({});
    a.frame();
    a.bird->setPosition({0.f, 600.f, 0.f});
    a.rb->velocity = {0.f, 4.f, 0.f};
    a.frame();
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 4.f);
}

TEST(AdventureFlap, TheLookRuleTurnsTheFirstChildAndLogsEachFrame) {
    AdventureWorld a({.velocity = 5.f});
    a.v->lookToWhereIGo = true;
    a.v->angleSmooth = 400.f;  // 400 x 0.25 / 60 > 1: the turn is complete in one frame
    a.frame();
    // Empties the log, so the two lines counted below belong to the two frames that follow.
    a.engine->log().takeLines();
    a.rb->velocity = {0.f, 5.f, 0.f};
    a.frames(2);
    SceneObject* look = a.bird->child(0);
    // Rising at 5 while flying forward at 5 gives a 45 degree slope. The turn goes to the child,
    // and the bird's own angles stay zero.
    EXPECT_NEAR(look->eulerAngles().z, 45.f, 0.5f);
    EXPECT_EQ(a.bird->localEulerAngles(), glm::vec3(0.f));
    const auto& lines = a.engine->log().pending();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "(5.0, 5.0, 0.0) (0.0, 0.0, 45.0)");

    AdventureWorld off({});
    off.engine->settings().setInt("PitchOn", 0);
    off.v->lookToWhereIGo = true;
    off.frame();
    off.engine->log().takeLines();
    off.frames(3);
    EXPECT_TRUE(off.engine->log().pending().empty());
}

TEST(AdventureFlap, NoFlapWhilePausedOrStopped) {
    AdventureWorld a({});
    a.frame();
    a.v->pause();
    EXPECT_TRUE(a.v->paused());
    a.engine->input().pressKey(Key::Space);
    a.frame();
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 0.f);
    a.v->resume();
    // Forward speed zero is what "stopped" means here; pause() then leaves the paused flag unset.
    a.h->velocity = 0.f;
    a.v->pause();
    EXPECT_FALSE(a.v->paused()) << "a stopped bird is not marked paused";
    // The key is still down from the paused part, so it is released for a frame to make the next
    // press a new one.
    a.engine->input().releaseKey(Key::Space);
    a.frame();
    a.engine->input().pressKey(Key::Space);
    a.frame();
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 0.f);
}
