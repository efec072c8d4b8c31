// Camera drift, menu music, the spinning bird and the music starter, in a bare engine.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/engine.h"
#include "game/shell/settings_keys.h"
#include "game/start_menu/star_menu_ambience.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {

// Tests pass their own step when timing matters. Steps of 0.25 add up exactly in binary, so a
// check at precisely 1.25 s is reliable.
struct Ambience : ::testing::Test {
    Engine engine{test::quietOptions()};
    void frame(double dt = 1.0 / 60.0) { engine.frame(dt); }
};

// Signed degrees in -180..180.
glm::vec3 signedEuler(const SceneObject& o) {
    glm::vec3 e = o.localEulerAngles();
    // Moves angles above 180 down by a full turn, so 350 becomes -10 and can be compared with
    // small targets on either side of zero. Exactly 180 stays as it is.
    for (int k = 0; k < 3; ++k)
        if (e[k] > 180.f) e[k] -= 360.f;
    return e;
}

// A new target is drawn when game time is strictly greater than nextActionTime, which then becomes
// that time plus the interval. At time 0 the test 0 > 0 fails, at 0.25 it passes and sets 1.25,
// and the next draw comes at 1.5 and sets 2.5.
TEST_F(Ambience, FirstTargetComesOnceTimePassesZeroAndEveryIntervalAfter) {
    auto& cam = engine.world().create("Camera");
    auto& chill = cam.addComponent<StarMenuCameraChill>();
    chill.secondsToRotate = 1.f;
    chill.angleSmooth = 0.5f;
    frame(0.25);  // game time 0: nothing drawn yet
    EXPECT_EQ(chill.nextAngle, glm::vec3(0.f));
    EXPECT_EQ(chill.nextActionTime, 0.f);
    frame(0.25);  // time 0.25
    const glm::vec3 first = chill.nextAngle;
    EXPECT_NE(first, glm::vec3(0.f));
    EXPECT_FLOAT_EQ(chill.nextActionTime, 1.25f);
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(first[k]), 10.f);
    frame(0.25);
    frame(0.25);
    frame(0.25);  // time 1.0: still the same target
    EXPECT_EQ(chill.nextAngle, first);
    frame(0.25);  // time 1.25: not strictly past
    EXPECT_EQ(chill.nextAngle, first);
    frame(0.25);  // time 1.5
    EXPECT_NE(chill.nextAngle, first);
    EXPECT_FLOAT_EQ(chill.nextActionTime, 2.5f);
}

TEST_F(Ambience, CameraEasesTheFractionOfTheRemainingAngle) {
    auto& cam = engine.world().create("Camera");
    auto& chill = cam.addComponent<StarMenuCameraChill>();
    // A long interval keeps the first target in place for the whole test.
    chill.secondsToRotate = 100.f;
    chill.angleSmooth = 1.5f;
    frame(0.2);
    frame(0.2);  // the target is drawn; then the first step eases 0.2 * 1.5 of the way
    const glm::vec3 target = chill.nextAngle;
    glm::vec3 e = signedEuler(cam);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], target[k] * 0.3f, 1e-3f);
    frame(0.2);
    e = signedEuler(cam);
    // Each step leaves 0.7 of the remaining angle, so after two steps 0.49 is left and 0.51 of the
    // way is done.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], target[k] * (1 - 0.7f * 0.7f), 1e-3f);
}

TEST_F(Ambience, ZeroIntervalDrawsEveryFrameAndLargeSmoothJumps) {
    auto& cam = engine.world().create("Camera");
    auto& chill = cam.addComponent<StarMenuCameraChill>();
    // With no interval the next action time equals the current time, so the following frame is
    // already past it and draws again.
    chill.secondsToRotate = 0.f;
    // The fraction for a frame would be 1000 / 60, about 16.7. The camera must land on the target
    // and not overshoot, so the fraction has to stop at 1.
    chill.angleSmooth = 1000.f;
    // This frame is at game time 0 and draws nothing, so the loop starts from the initial target.
    frame();
    glm::vec3 previous = chill.nextAngle;
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_NE(chill.nextAngle, previous);
        previous = chill.nextAngle;
        const glm::vec3 e = signedEuler(cam);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], chill.nextAngle[k], 1e-3f);
    }
}

TEST_F(Ambience, TurnsTheShortWayFrom350) {
    auto& cam = engine.world().create("Camera");
    cam.setLocalEulerAngles({350.f, 0.f, 0.f});
    auto& chill = cam.addComponent<StarMenuCameraChill>();
    chill.secondsToRotate = 100.f;
    chill.angleSmooth = 30.f;  // half the way in a frame of 1/60 s
    // Puts the next draw far off, so the target set by hand below is not replaced.
    chill.nextActionTime = 1000.f;
    chill.nextAngle = {0.f, 0.f, 0.f};
    frame();
    // From 350 to 360 is 10 degrees, and half of that gives 355, read as -5. Going the long way
    // down to 0 would give 175.
    EXPECT_NEAR(signedEuler(cam).x, -5.f, 1e-3f);
}

// With sounds off the music still starts, only muted. That is why a later unmute is heard at once
// without a second play.
TEST_F(Ambience, MusicPlaysMutedWithSoundsOffAndIsHeardWhenUnmuted) {
    for (int sounds : {1, 0}) {
        engine.settings().setInt(keys::SoundsOn, sounds);
        auto& o = engine.world().create("Menu" + std::to_string(sounds));
        auto& loop = o.addComponent<AudioSource>();
        loop.clip = "menu_music";
        loop.loop = true;
        auto& manager = o.addComponent<StarMenuMusicManager>();
        manager.loop = &loop;
        frame();
        EXPECT_TRUE(loop.isPlaying());
        EXPECT_EQ(loop.plays, 1);
        EXPECT_EQ(loop.isMuted(), sounds == 0);
        manager.setMute(false);
        EXPECT_FALSE(loop.isMuted());
        EXPECT_TRUE(loop.isPlaying());
        EXPECT_EQ(loop.plays, 1);  // unmuting does not restart it
    }
}

TEST_F(Ambience, MusicStarterPlaysOnlyWithSoundsOn) {
    // The 5 checks that a stored value other than 1 also counts as on. With 0 the source is not
    // started at all, unlike the muted menu music above.
    for (int sounds : {1, 0, 5}) {
        engine.settings().setInt(keys::SoundsOn, sounds);
        auto& o = engine.world().create("Starter" + std::to_string(sounds));
        auto& music = o.addComponent<AudioSource>();
        music.clip = "menu_music";
        o.addComponent<MusicStarter>().music = &music;
        frame();
        EXPECT_EQ(music.plays, sounds != 0 ? 1 : 0) << sounds;
    }
}

TEST_F(Ambience, BirdSpinsAboutItsOwnAxesAtConstantSpeed) {
    auto& bird = engine.world().create("Bird");
    bird.setLocalEulerAngles({0.f, 0.f, 30.f});  // tilted: the turn is about its own y axis
    auto& spin = bird.addComponent<MainMenuZintaroRotation>();
    spin.rotateY = 90.f;
    const glm::quat start = bird.localRotation();
    for (int i = 0; i < 60; ++i) frame();
    // Sixty frames of 1/60 s at 90 degrees per second make a quarter turn. Multiplying it on the
    // right applies it about the bird's own tilted axis; on the left it would turn about the
    // parent's axis.
    const glm::quat expected = start * quatFromEuler({0.f, 90.f, 0.f});
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::fabs(glm::dot(bird.localRotation(), expected)), 1.f, 1e-4f);
}

}  // namespace
