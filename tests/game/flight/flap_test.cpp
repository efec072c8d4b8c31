// Flap control, pitch and chirps.
#include <gtest/gtest.h>

#include "tests/game/flight/arcade_fixture.h"

using namespace vollary;
using namespace vollary::test;

TEST(Flap, StartSetsTheWorldGravityAndReadsThePitchOption) {
    ArcadeWorld a({});
    a.startUp();
    EXPECT_EQ(a.engine->physics().gravity(), glm::vec3(0.f, -9.8f, 0.f));
    EXPECT_TRUE(a.v->pitchOn());
    ArcadeWorld b({});
    b.engine->settings().setInt("PitchOn", 0);
    b.startUp();
    EXPECT_FALSE(b.v->pitchOn());
}

// The kick is 6 and is added, not assigned: -8 + 6 = -2 leaves the bird falling, while 3 + 6 = 9
// lets quick flaps build up.
TEST(Flap, TheKickIsAddedToTheVerticalSpeed) {
    struct Case {
        float before, after;
    };
    for (Case k : {Case{-8.f, -2.f}, Case{3.f, 9.f}}) {
        ArcadeWorld a({});
        a.startUp();
        a.rb->velocity = {0.f, k.before, 0.f};
        a.engine->input().pressKey(Key::Space);
        a.frame();
        EXPECT_FLOAT_EQ(a.rb->velocity.y, k.after);
    }
}

// A frame gives at most one kick of 6 however many inputs begin in it, so two new touches give 6,
// not 12. The later key and click together add one more 6, although both touches are still down.
TEST(Flap, ATouchFlapsOnlyWhenItBeginsAndTwoTouchesFlapOnce) {
    ArcadeWorld a({});
    a.startUp();
    Input& in = a.engine->input();
    in.touch(1, TouchPhase::Began, {800, 500});
    in.touch(2, TouchPhase::Began, {900, 500});
    a.frame();
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 6.f);
    a.frames(5);  // both held
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 6.f);
    in.mouseDown({10, 10});
    in.pressKey(Key::Space);
    a.frame();  // key and click in one frame: one flap
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 12.f);
}

TEST(Flap, NoFlapNoChirpNoTiltWhilePausedOrStopped) {
    ArcadeWorld a({});
    a.startUp();
    a.v->rotationMultiplier = 5.f;
    a.v->angleSmooth = 30.f;
    a.v->pause();
    EXPECT_TRUE(a.v->paused());
    a.engine->input().pressKey(Key::Space);
    a.frame();
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 0.f);
    a.v->resume();
    // pause() is refused when the forward speed is zero, so the speed has to be cleared before the
    // second call.
    a.h->velocity = 0.f;
    a.v->pause();
    EXPECT_FALSE(a.v->paused());  // a stopped bird is not marked paused
    // The key is still down from the paused part. Letting it go for a frame makes the next
    // pressKey a new press, so the missing flap comes from the stopped bird and not from a held
    // key.
    a.engine->input().releaseKey(Key::Space);
    a.frame();
    // A working tilt would aim at 5 * 10 = 50 degrees and cover half of that in one frame, so the
    // zero angle below is a real check.
    a.rb->velocity.y = 10.f;
    a.engine->input().pressKey(Key::Space);
    a.frame();
    EXPECT_FLOAT_EQ(a.rb->velocity.y, 10.f);
    EXPECT_FLOAT_EQ(a.bird->localEulerAngles().z, 0.f);
    int chirps = a.cheep->pio1->plays + a.cheep->pio2->plays + a.cheep->pio3->plays;
    EXPECT_EQ(chirps, 0);
}

TEST(Flap, SetStartConfigClearsThePause) {
    ArcadeWorld a({});
    a.startUp();
    a.v->pause();
    a.v->setStartConfig();
    EXPECT_FALSE(a.v->paused());
}

// With a multiplier of 5 the target is 5 * vy up to a speed of 18, and vy * 160 / (vy + 14) above
// it. Both rules give 90 at 18, so the target does not jump there, and the second stays below 160.
// Falling speeds stay linear: -100 gives -500.
TEST(Pitch, TargetFollowsTheLinearThenTheSaturatingRule) {
    ArcadeWorld a({});
    a.v->rotationMultiplier = 5.f;
    struct Case {
        float vy, target;
    };
    for (Case k : {Case{10.f, 50.f}, Case{18.f, 90.f}, Case{32.f, 32.f * 160.f / 46.f}, Case{-10.f, -50.f},
                   Case{-100.f, -500.f}, Case{1000.f, 1000.f * 160.f / 1014.f}})
        EXPECT_NEAR(a.v->pitchTarget(k.vy), k.target, 1e-3) << k.vy;
    a.v->rotationMultiplier = 0.f;
    for (float vy : {-20.f, 0.f, 50.f}) EXPECT_EQ(a.v->pitchTarget(vy), 0.f);
}

// Half of -170 is -85, which reads back as 275. The x and y angles glide to 0 with the same t,
// hence 10 to 5 and 20 to 10.
TEST(Pitch, TiltGlidesTowardTheTargetAboutTheDepthAxis) {
    struct Case {
        float startZ;
        float expected;  // after one step with t = 0.5 toward a target of 0
    };
    // 190 is handled as -170; 180 stays 180.
    for (Case k : {Case{190.f, 275.f}, Case{180.f, 90.f}, Case{20.f, 10.f}}) {
        ArcadeWorld a({});
        a.startUp();
        a.v->rotationMultiplier = 5.f;
        a.v->angleSmooth = 30.f;  // t = 0.5 at 1/60 s
        a.bird->setLocalEulerAngles({10.f, 20.f, k.startZ});
        a.frame();
        const glm::vec3 e = a.bird->localEulerAngles();
        EXPECT_NEAR(e.z, k.expected, 1e-3) << k.startZ;
        EXPECT_NEAR(e.x, 5.f, 1e-3);
        EXPECT_NEAR(e.y, 10.f, 1e-3);
    }
}

TEST(Pitch, WithoutASlopeEverySpeedBringsTheBirdBackLevel) {
    for (float vy : {-15.f, 0.f, 25.f}) {
        ArcadeWorld a({});
        a.startUp();
        a.v->rotationMultiplier = 0.f;
        a.v->angleSmooth = 60.f;  // t = 1 at 1/60 s
        a.bird->setLocalEulerAngles({0.f, 0.f, 30.f});
        a.rb->velocity.y = vy;
        a.frame();
        EXPECT_NEAR(a.bird->localEulerAngles().z, 0.f, 1e-4) << vy;
    }
}

TEST(Pitch, OptionOffOrLookToWhereIGoLeavesTheBirdUntilted) {
    for (int variant = 0; variant < 2; ++variant) {
        ArcadeWorld a({});
        if (variant == 0) a.engine->settings().setInt("PitchOn", 0);
        else a.v->lookToWhereIGo = true;
        a.startUp();
        a.v->rotationMultiplier = 5.f;
        a.v->angleSmooth = 30.f;
        a.rb->velocity.y = 10.f;
        a.engine->input().pressKey(Key::Space);
        a.frame();
        // The kick still arrives (10 + 6), which shows that both variants switch off the tilt
        // alone.
        EXPECT_FLOAT_EQ(a.rb->velocity.y, 16.f);
        EXPECT_FLOAT_EQ(a.bird->localEulerAngles().z, 0.f);
    }
}

TEST(Cheep, FlapsChirpAtRandomAboutAThirdEach) {
    ArcadeWorld a({});
    a.startUp();
    Input& in = a.engine->input();
    const int flaps = 600;
    // Each press needs a release and a frame of its own, or the next press would not count as new.
    for (int i = 0; i < flaps; ++i) {
        in.pressKey(Key::Space);
        a.frame();
        in.releaseKey(Key::Space);
        a.frame();
    }
    const int p[] = {a.cheep->pio1->plays, a.cheep->pio2->plays, a.cheep->pio3->plays};
    EXPECT_EQ(p[0] + p[1] + p[2], flaps);
    // With 600 draws at one in three, the standard deviation is about 11.5, so a margin of 60
    // around 200 practically rules out a chance failure.
    for (int n : p) EXPECT_NEAR(n, flaps / 3, 60);
}

TEST(Cheep, SoundOrCheepOffSilencesFlapsButShutUpStillStops) {
    for (const char* key : {"SoundsOn", "CheepOn"}) {
        ArcadeWorld a({});
        a.engine->settings().setInt(key, 0);
        a.startUp();
        a.cheep->PlayRandom();
        EXPECT_EQ(a.cheep->pio1->plays + a.cheep->pio2->plays + a.cheep->pio3->plays, 0) << key;
        // Playing the source directly bypasses the option, which gives shutUpBird() something to
        // stop.
        a.cheep->pio3->play();
        a.cheep->shutUpBird();
        EXPECT_FALSE(a.cheep->pio3->isPlaying());
    }
}
