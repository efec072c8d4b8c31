// Forward motion: moving, streaming, tube counting, crashes, pause and restart.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/flight/arcade_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {

// Places the bird so that after the next frame's move it stands `d` beyond the start segment's end.
void standBeyondStart(ArcadeWorld& a, float d, float dt) {
    // S is the x where the start segment ends. The coming move, velocity * dt, is taken off in
    // advance, so dt must equal the step of the next frame: for d = 6.6 the bird is at 18.6 after
    // it.
    const float S = 12.f;
    a.bird->setPosition({S + d - a.h->velocity * dt, 3.f, 0.f});
}

// Tests that call onContact() themselves put the wall far away, at 50 or more on each axis, so
// that the physics step does not report a second contact.
SceneObject& wallAt(ArcadeWorld& a, glm::vec3 at, std::string name = "Wall") {
    SceneObject& w = a.engine->world().create(std::move(name));
    w.setPosition(at);
    w.addComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    return w;
}

}  // namespace

TEST(ForwardMotion, StartInstancesTheStartSegmentAndShowsZero) {
    ArcadeWorld a({});
    a.startUp();
    ASSERT_FALSE(a.h->segments().empty());
    EXPECT_EQ(a.h->segments()[0]->name(), "StartLevel(Clone)");
    EXPECT_FLOAT_EQ(a.h->segments()[0]->position().x, 2.f);
    EXPECT_EQ(a.distance->text, "0");
}

// The move uses the speed from before the step, 6 * 0.5 = 3, and only then does the speed grow to
// 6 + 3 * 0.5 = 7.5. The record keeper is given the new position and the new speed.
TEST(ForwardMotion, MovesAndAcceleratesReportingTheNewSpeed) {
    ArcadeWorld::Config c;
    c.velocity = 6.f;
    c.acceleration = 3.f;
    ArcadeWorld a(c);
    a.frame(0.5f);
    EXPECT_NEAR(a.pos().x, 3.f, 1e-5);
    EXPECT_NEAR(a.h->velocity, 7.5f, 1e-5);
    EXPECT_NEAR(a.am->velocity, 7.5f, 1e-5);
    EXPECT_NEAR(a.am->position, 3.f, 1e-5);
    EXPECT_TRUE(a.am->isPlaying);
    EXPECT_FALSE(a.am->victory);
}

struct CountCase {
    float beyond;
    int shown;
};

class TubeCount : public ::testing::TestWithParam<CountCase> {};

// The first tube counts at 10 / 2 + 1.6 = 6.6 beyond the start segment, and one more follows every
// 10 units: 16.6 gives 2, and 106.6 gives 1 + 100 / 10 = 11. Just short of the limit, 6.59 still
// gives 0.
TEST_P(TubeCount, CountsOnePerSegmentWidthAfterHalfAWidthAndATubeRadius) {
    ArcadeWorld a({});
    a.startUp();
    // The distances in the table hold only for a segment width of 10, so another width has to end
    // the test here.
    ASSERT_FLOAT_EQ(a.h->measuredLevelSize(), 10.f);
    standBeyondStart(a, GetParam().beyond, 1.f / 60.f);
    a.frame();
    EXPECT_EQ(a.distance->text, std::to_string(GetParam().shown));
    EXPECT_EQ(a.h->tubes(), GetParam().shown);
    EXPECT_EQ(a.am->tubes, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, TubeCount,
                         ::testing::Values(CountCase{0.f, 0}, CountCase{6.59f, 0}, CountCase{6.6f, 1},
                                           CountCase{16.6f, 2}, CountCase{106.6f, 11}));

TEST(ForwardMotion, BeforeTheStartEndTheDisplayShowsZeroButTheCountIsKept) {
    ArcadeWorld a({});
    a.startUp();
    standBeyondStart(a, 16.6f, 1.f / 60.f);
    a.frame();
    ASSERT_EQ(a.h->tubes(), 2);
    // Moving back in front of the start segment's end changes the text alone; tubes() keeps the
    // last count of 2.
    standBeyondStart(a, -3.f, 1.f / 60.f);
    a.frame();
    EXPECT_EQ(a.distance->text, "0");
    EXPECT_EQ(a.h->tubes(), 2);
}

// With no gap the ends are 12, 22, 32, 42 and 52, and 52 is the first beyond x + 45, which makes 5
// segments. With a gap of 2 they are 12, 24, 36 and 48, so 4 are enough while x is below 3.
TEST(ForwardMotion, SegmentsStreamFlushOrWithTheTemplateGapOnePerFrame) {
    for (float gap : {0.f, 2.f}) {
        ArcadeWorld::Config c;
        c.templateX = gap;
        c.lookAhead = 45.f;
        ArcadeWorld a(c);
        a.startUp();
        // One per frame, each becoming current at once, until the look-ahead is covered.
        ASSERT_EQ(a.h->segments().size(), 2u);
        EXPECT_EQ(a.h->currentSegment(), a.h->segments()[1]);
        a.frame();
        ASSERT_EQ(a.h->segments().size(), 3u);
        a.frames(5);
        const auto& s = a.h->segments();
        // Ends at 12, 22 + g, 32 + 2g, ...: streaming stops once the current end is beyond x + 45.
        ASSERT_EQ(s.size(), gap == 0.f ? 5u : 4u);
        for (size_t i = 1; i < s.size(); ++i) {
            const float prevEnd = s[i - 1]->getComponent<LevelEndPosition>()->X();
            EXPECT_NEAR(s[i]->position().x, prevEnd + gap, 1e-4) << "segment " << i << " gap " << gap;
        }
    }
}

// At 60 units a second, 600 frames cover about 600 units, or some 60 segments of width 10. The
// bound of 55 leaves slack, yet it would fail if passed segments were dropped from the list.
TEST(ForwardMotion, SegmentsAreNeverRemovedDuringARun) {
    ArcadeWorld::Config c;
    c.velocity = 60.f;
    ArcadeWorld a(c);
    a.frames(600);
    const size_t n = a.h->segments().size();
    EXPECT_GT(n, 55u);
    for (SceneObject* s : a.h->segments()) EXPECT_FALSE(s->destroyed());
}

TEST(ForwardMotion, LevelBuildInstancesNothingAndCountsNothing) {
    ArcadeWorld::Config c;
    c.levelBuild = true;
    ArcadeWorld a(c);
    a.frames(200);
    EXPECT_TRUE(a.h->segments().empty());
    EXPECT_EQ(a.h->tubes(), 0);
    EXPECT_EQ(a.distance->text, "0");
    EXPECT_GT(a.pos().x, 10.f);
}

// The nudge is 0.25 back and 0.4 against the sign of the vertical speed. A speed of exactly 0 is
// treated like falling, so the bird goes up. The direction must be taken from the speed before the
// freeze clears it.
TEST(ForwardMotion, CrashNudgesBackAndAgainstTheVerticalSpeedThenFreezes) {
    struct Case {
        float vy;
        float dy;
    };
    for (Case k : {Case{2.f, -0.4f}, Case{-2.f, 0.4f}, Case{0.f, 0.4f}}) {
        ArcadeWorld a({});
        a.startUp();
        a.rb->velocity = {0.f, k.vy, 0.f};
        const glm::vec3 before = a.pos();
        a.h->onContact(wallAt(a, {50, 50, 50}));
        EXPECT_NEAR(a.pos().x, before.x - 0.25f, 1e-5);
        EXPECT_NEAR(a.pos().y, before.y + k.dy, 1e-5);
        EXPECT_EQ(a.h->velocity, 0.f);
        EXPECT_FALSE(a.rb->useGravity);
        EXPECT_EQ(a.rb->velocity, glm::vec3(0.f));
        EXPECT_TRUE(a.blood->activeSelf());
        EXPECT_EQ(a.crash->plays, 1);
    }
}

TEST(ForwardMotion, TouchingAWallThroughPhysicsCrashesRaisesTheMenuAndFreezes) {
    ArcadeWorld a({});
    a.startUp();
    wallAt(a, a.pos() + glm::vec3(1.f, 0.f, 0.f));
    int frames = 0;
    // The loop ends right after the frame in which the speed drops to zero, so the checks below
    // see the state of the crash frame itself. The limit of 60 keeps a missed contact from looping
    // forever.
    while (a.h->velocity > 0 && frames < 60) {
        a.frame();
        ++frames;
    }
    ASSERT_EQ(a.h->velocity, 0.f);
    // Contacts come in the physics step, before the forward step of the same frame sees the stop.
    EXPECT_TRUE(a.menu->showMenu);
    EXPECT_FALSE(a.am->isPlaying);
    EXPECT_TRUE(a.blood->activeSelf());
    const float x = a.pos().x;
    a.frames(30);
    EXPECT_FLOAT_EQ(a.pos().x, x);  // stopped and frozen
}

// Both objects are built by wallAt(), so the name alone decides between a pickup and a crash. The
// chirp is started first because a crash would silence it.
TEST(ForwardMotion, PowerUpIsCollectedWithoutStoppingTheBirdOrTheChirps) {
    ArcadeWorld a({});
    a.startUp();
    a.cheep->pio2->play();
    SceneObject& p = wallAt(a, {50, 50, 50}, "PowerUp(Clone)");
    a.h->onContact(p);
    EXPECT_TRUE(p.destroyed());
    EXPECT_EQ(a.am->energyPowerUpPicked, 1);
    EXPECT_GT(a.h->velocity, 0.f);
    EXPECT_TRUE(a.cheep->pio2->isPlaying());
    EXPECT_EQ(a.crash->plays, 0);
    // The name must match exactly.
    a.h->onContact(wallAt(a, {60, 50, 50}, "powerup(Clone)"));
    EXPECT_EQ(a.h->velocity, 0.f);
}

// The limit is inclusive: at x = 100 the bird keeps its speed and is not nudged, at 100.5 it
// crashes. Silencing the chirps and playing the crash sound happen in the protected case too.
TEST(ForwardMotion, GodModeProtectsUpToX100OnlyAfterSilencingAndSounding) {
    ArcadeWorld a({});
    a.startUp();
    a.h->godMode = true;
    a.cheep->pio1->play();
    a.bird->setPosition({100.f, 3.f, 0.f});
    a.h->onContact(wallAt(a, {50, 50, 50}));
    EXPECT_GT(a.h->velocity, 0.f);
    EXPECT_FALSE(a.cheep->pio1->isPlaying());
    EXPECT_EQ(a.crash->plays, 1);
    EXPECT_FLOAT_EQ(a.pos().x, 100.f);
    a.bird->setPosition({100.5f, 3.f, 0.f});
    a.h->onContact(wallAt(a, {60, 50, 50}));
    EXPECT_EQ(a.h->velocity, 0.f);
}

TEST(ForwardMotion, SoundsOffSilencesOnlyTheCrashSound) {
    ArcadeWorld a({});
    a.engine->settings().setInt("SoundsOn", 0);
    a.startUp();
    a.h->onContact(wallAt(a, {50, 50, 50}));
    EXPECT_EQ(a.crash->plays, 0);
    EXPECT_EQ(a.h->velocity, 0.f);
}

TEST(ForwardMotion, PauseFreezesEverythingAndResumeRestoresTheVerticalSpeed) {
    ArcadeWorld::Config c;
    c.gravity = true;
    ArcadeWorld a(c);
    a.frames(10);
    // Gravity is on in this world so that there is a falling speed for pause() to save and
    // resume() to give back.
    const glm::vec3 vel = a.rb->velocity;
    ASSERT_LT(vel.y, 0.f);
    a.h->pause();
    const glm::vec3 at = a.pos();
    a.am->position = -1.f;  // the record keeper must not be updated while paused
    a.frames(20);
    EXPECT_EQ(a.pos(), at);
    EXPECT_EQ(a.am->position, -1.f);
    EXPECT_TRUE(a.h->paused());
    a.h->resume();
    EXPECT_TRUE(a.rb->useGravity);
    EXPECT_EQ(a.rb->velocity, vel);
    a.frame();
    EXPECT_GT(a.pos().x, at.x);
}

TEST(ForwardMotion, PausingTwiceResumesWithZeroVerticalSpeed) {
    ArcadeWorld::Config c;
    c.gravity = true;
    ArcadeWorld a(c);
    a.frames(10);
    a.h->pause();
    // The body already stands still here, so the second call saves a vertical speed of 0 over the
    // one from the first.
    a.h->pause();
    a.h->resume();
    EXPECT_EQ(a.rb->velocity, glm::vec3(0.f));
}

// After a crash the forward speed is 0, so pause() does not set its flag. resume() does not depend
// on that flag: it turns gravity back on, and the bird drops.
TEST(ForwardMotion, PauseAfterACrashIsNoPauseAndResumeLetsTheBirdFall) {
    ArcadeWorld a({});
    a.startUp();
    a.h->onContact(wallAt(a, {50, 50, 50}));
    a.h->pause();
    EXPECT_FALSE(a.h->paused());
    a.frame();
    EXPECT_TRUE(a.menu->showMenu);
    a.h->resume();
    EXPECT_TRUE(a.rb->useGravity);
    const float y = a.pos().y;
    a.frames(10);
    EXPECT_LT(a.pos().y, y);
}

// The menu belongs to a speed of exactly 0. A negative speed also stops the move and the playing
// state, but does not count as a crash.
TEST(ForwardMotion, NegativeSpeedStandsStillRaisesNoMenuAndIsNotPlaying) {
    ArcadeWorld a({});
    a.startUp();
    a.h->velocity = -1.f;
    const float x = a.pos().x;
    a.frames(5);
    EXPECT_FLOAT_EQ(a.pos().x, x);
    EXPECT_FALSE(a.menu->showMenu);
    EXPECT_FALSE(a.am->isPlaying);
}

TEST(ForwardMotion, RestartPutsEverythingBackInPlace) {
    ArcadeWorld::Config c;
    // At 20 units a second, 120 frames reach x = 40 without acceleration. That is 28 beyond the
    // start segment, or 3 tubes.
    c.velocity = 20.f;
    ArcadeWorld a(c);
    a.frames(120);
    ASSERT_GT(a.h->tubes(), 2);
    // The list is copied because restartGame() replaces its contents, and the old segments are
    // checked afterwards.
    std::vector<SceneObject*> old = a.h->segments();
    // The pause, the crash and the extra frame leave several states behind for the restart to
    // undo. The tilt set after them is the exception: it is still 30 afterwards.
    a.v->pause();
    a.h->onContact(wallAt(a, {50, 50, 50}));
    a.frame();
    a.bird->setLocalEulerAngles({0.f, 0.f, 30.f});
    a.h->restartGame();
    EXPECT_EQ(a.pos(), glm::vec3(0.f, 10.f, 0.f));
    EXPECT_TRUE(a.rb->useGravity);
    EXPECT_FALSE(a.blood->activeSelf());
    EXPECT_EQ(a.h->tubes(), 0);
    EXPECT_FLOAT_EQ(a.h->velocity, 20.f);
    EXPECT_FALSE(a.v->paused());
    EXPECT_TRUE(a.am->isPlaying);
    EXPECT_EQ(a.am->tubes, 0);
    for (SceneObject* s : old) EXPECT_TRUE(s->destroyed());
    ASSERT_EQ(a.h->segments().size(), 1u);
    EXPECT_EQ(a.h->segments()[0]->name(), "StartLevel(Clone)");
    EXPECT_FLOAT_EQ(a.h->measuredLevelSize(), 10.f);
    EXPECT_NEAR(a.bird->localEulerAngles().z, 30.f, 1e-3);
    a.frames(3);
    EXPECT_EQ(a.distance->text, "0");
    EXPECT_GT(a.h->segments().size(), 1u);
}
