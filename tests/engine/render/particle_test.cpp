/*
 * Runs a particle system inside a quiet engine and checks emission, play states, limits and
 * repeatability. The component is driven through `engine.frame`, so time passes only by the steps
 * given and counts follow from rate times time. Separate engines with chosen seeds show that
 * particles repeat and that they leave the engine's own random sequence alone.
 */
#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/runtime/engine.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {
using test::quietOptions;

std::vector<Particle> runFrames(uint64_t seed, int frames) {
    Engine engine(quietOptions(seed));
    auto& o = engine.world().create("Sparks");
    auto& ps = o.addComponent<ParticleSystem>();
    ps.emissionRate = 30;
    for (int i = 0; i < frames; ++i) engine.frame(1.f / 30.f);
    // Returned by value, as the engine and its component are gone when the function ends.
    return ps.particles();
}
}  // namespace

TEST(ParticleSystem, PlaysOnStartEmitsAtItsRateAndAges) {
    Engine engine(quietOptions(3));
    auto& ps = engine.world().create("Sparks").addComponent<ParticleSystem>();
    ps.emissionRate = 10;
    // Longer than the run, so nothing expires: 10 per second over 10 * 0.1 s gives about 10, with
    // one to spare for the starting frame.
    ps.lifetime = 10;
    EXPECT_FALSE(ps.isPlaying());
    for (int i = 0; i < 10; ++i) engine.frame(0.1f);  // the first frame starts it
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_NEAR(static_cast<double>(ps.particleCount()), 10.0, 1.0);
    EXPECT_EQ(ps.fieldsToJson()["playing"], true);
}

TEST(ParticleSystem, PauseFreezesAndPlayContinues) {
    Engine engine(quietOptions(3));
    auto& ps = engine.world().create("Sparks").addComponent<ParticleSystem>();
    // With no particle expiring, index 0 is still the same particle when positions are compared
    // after the pause.
    ps.lifetime = 100;
    for (int i = 0; i < 5; ++i) engine.frame(0.1f);
    ps.pause();
    EXPECT_TRUE(ps.isPaused());
    EXPECT_FALSE(ps.isPlaying());
    // A copy, so later frames cannot change what is compared against.
    const auto frozen = ps.particles();
    for (int i = 0; i < 5; ++i) engine.frame(0.1f);
    ASSERT_EQ(ps.particles().size(), frozen.size());
    for (size_t i = 0; i < frozen.size(); ++i) EXPECT_EQ(ps.particles()[i].position, frozen[i].position);
    ps.play();
    engine.frame(0.1f);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_GT(ps.particleCount(), frozen.size());
    EXPECT_NE(ps.particles()[0].position, frozen[0].position);
}

TEST(ParticleSystem, StopClearsAndStoppedStaysStoppedOnPause) {
    Engine engine(quietOptions(3));
    auto& ps = engine.world().create("Sparks").addComponent<ParticleSystem>();
    for (int i = 0; i < 5; ++i) engine.frame(0.1f);
    ps.stop();
    EXPECT_EQ(ps.particleCount(), 0u);
    // Pausing works only from playing; a stopped system does not become paused, and the next frame
    // emits nothing.
    ps.pause();
    EXPECT_FALSE(ps.isPaused());
    engine.frame(0.1f);
    EXPECT_EQ(ps.particleCount(), 0u);
}

TEST(ParticleSystem, CapsParticlesAndExpiresThem) {
    Engine engine(quietOptions(3));
    auto& ps = engine.world().create("Sparks").addComponent<ParticleSystem>();
    // 1000 per second over 0.1 s asks for 100 in a single frame, twice the cap.
    ps.emissionRate = 1000;
    ps.maxParticles = 50;
    ps.lifetime = 0.2f;
    engine.frame(0.1f);
    engine.frame(0.1f);
    EXPECT_EQ(ps.particleCount(), 50u);
    // Emission ends but the system plays on, so the remaining particles age out: 0.5 s is well
    // past the lifetime of 0.2.
    ps.emissionRate = 0;
    for (int i = 0; i < 5; ++i) engine.frame(0.1f);
    EXPECT_EQ(ps.particleCount(), 0u);
}

TEST(ParticleSystem, SameSeedSameParticlesAndTheGameRandomIsUntouched) {
    const auto a = runFrames(7, 20), b = runFrames(7, 20), c = runFrames(8, 20);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
    ASSERT_FALSE(c.empty());
    EXPECT_NE(a[0].velocity, c[0].velocity);

    Engine with(quietOptions(9)), without(quietOptions(9));
    with.world().create("Sparks").addComponent<ParticleSystem>();
    for (int i = 0; i < 10; ++i) {
        with.frame(0.05f);
        without.frame(0.05f);
    }
    // The next number is the same with and without particles, so they do not draw from the game's
    // generator. Otherwise adding an effect would change the course of a seeded game.
    EXPECT_EQ(with.random().next(), without.random().next());
}
