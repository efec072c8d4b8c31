/*
 * Steps small scenes in a bare engine to check how a pause spreads to listeners and how the update
 * pump calls its updatables, then compares the configuration constants and settings keys with
 * literal values. Nothing moves on its own: engine time and input advance when a test calls
 * frame() or press(), so the order of those calls against component creation is part of what is
 * tested. The device identifier, the base address override and the environment variable belong to
 * the process and outlive a test's engine. Tests that depend on them therefore reset them first or
 * look at them in a child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/particle_system.h"
#include "engine/runtime/engine.h"
#include "game/shell/game_config.h"
#include "game/shell/in_game_status.h"
#include "game/shell/pause_resume_particles.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"
#include "tests/support/input_helpers.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {

// Being both a Component and a Pausable lets it sit on a scene object and be found there by the
// pause broadcaster. It logs calls in order instead of keeping a flag, so repeated calls stay
// visible.
struct Listener : Component, Pausable {
    std::vector<std::string> calls;
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    VOLLARY_COMPONENT(Listener, calls)
};

struct ShellFixture : ::testing::Test {
    // The lambda is called on the spot, so the device id is already in the options when the Engine
    // constructor runs. GoogleTest builds a new fixture for each test, which gives each one its
    // own world.
    Engine engine{[] {
        Engine::Options o = test::quietOptions();
        o.deviceId = "device-1234567";
        return o;
    }()};
    void frame() { engine.frame(1 / 60.f); }
    void press(Key k) { test::pressKeyOnce(engine, k); }
};

}  // namespace

TEST_F(ShellFixture, EscapeTogglesAndEveryListenerSeesEachCall) {
    auto& bird = engine.world().create("Bird");
    auto& l = bird.addComponent<Listener>();
    auto& status = engine.world().create("Status").addComponent<InGameStatus>();
    status.objetos = {&bird, &bird};  // listed twice: called twice
    press(Key::Escape);
    EXPECT_TRUE(status.isPaused());
    press(Key::Escape);
    EXPECT_FALSE(status.isPaused());
    // The two list entries give two pauses and then two resumes, which makes four calls. The
    // direct resume below adds two more, hence six.
    EXPECT_EQ(l.calls, (std::vector<std::string>{"pause", "pause", "resume", "resume"}));
    // No guard of its own: resume on a running game calls everyone again.
    status.resume();
    EXPECT_EQ(l.calls.size(), 6u);
}

TEST_F(ShellFixture, EmptyListStillTogglesAndLateComponentsAreNeverCalled) {
    auto& bird = engine.world().create("Bird");
    auto& status = engine.world().create("Status").addComponent<InGameStatus>();
    status.objetos = {&bird};
    frame();  // listeners collected
    // The order matters here: the frame above has already gathered the listeners of "Bird", so
    // this one is missed although its object is in the list. Adding it before that frame would
    // make it receive the pause.
    auto& late = bird.addComponent<Listener>();
    press(Key::Escape);
    EXPECT_TRUE(status.isPaused());
    EXPECT_TRUE(late.calls.empty());
    // With no objects listed there is nobody to notify, yet the paused state must still flip.
    auto& empty = engine.world().create("Empty").addComponent<InGameStatus>();
    frame();
    empty.pause();
    EXPECT_TRUE(empty.isPaused());
}

TEST_F(ShellFixture, UpdatePumpSetsTheDeviceIdentityOnceAndCallsUpdatables) {
    // The identifier is static and may hold a value from an earlier test in this process. The pump
    // fills it only when it is empty, so it has to be cleared for the first check to mean
    // anything.
    GameStatus::deviceUniqueIdentifier.clear();
    auto& pump = engine.world().create("Pump").addComponent<MainThreadEventManager>();
    // No frame has run yet, so the identifier must be set by the pump's creation step and not by
    // its per-frame one.
    engine.world().runCreates();
    EXPECT_EQ(GameStatus::deviceUniqueIdentifier, "device-1234567");
    engine.platform().setDeviceId("other");
    // The platform now reports another id, but this second pump finds the identifier filled and
    // leaves it alone.
    engine.world().create("Pump2").addComponent<MainThreadEventManager>();
    engine.world().runCreates();
    EXPECT_EQ(GameStatus::deviceUniqueIdentifier, "device-1234567");

    // The pump receives the address of this local object, which dies before the fixture's engine
    // does. Both registrations are gone by the end of the test and no frame runs after that.
    struct Counter : IUpdatable {
        int n = 0;
        void update() override { ++n; }
    } c;
    pump.AddUpdatable(&c);
    pump.AddUpdatable(&c);
    frame();
    // Two registrations mean two calls in one frame. Removing takes out one registration at a
    // time, so the next frame adds a single call and reaches 3, and after the second removal the
    // count stays there.
    EXPECT_EQ(c.n, 2);
    pump.RemoveUpdatable(&c);
    frame();
    EXPECT_EQ(c.n, 3);
    pump.RemoveUpdatable(&c);
    pump.RemoveUpdatable(&c);  // not registered: nothing happens
    frame();
    EXPECT_EQ(c.n, 3);
}

TEST(GameConfig, SceneListAndStaticHolders) {
    EXPECT_EQ(ReadSceneNames::scenes.size(), 12u);
    // Positions count from 0, so the last of the 12 scenes is 11. A name that is not in the list
    // gives a result that tests as false.
    EXPECT_EQ(ReadSceneNames::indexOf("1-9"), 11);
    EXPECT_EQ(ReadSceneNames::indexOf("Zintaro"), 1);
    EXPECT_FALSE(ReadSceneNames::indexOf("RunnerTest"));
    EXPECT_TRUE(GameStatus::isPlatformMobile(PlatformKind::Android));
    EXPECT_TRUE(GameStatus::isPlatformMobile(PlatformKind::WP8));
    EXPECT_FALSE(GameStatus::isPlatformMobile(PlatformKind::BB10));
    EXPECT_FALSE(GameStatus::isPlatformMobile(PlatformKind::Linux));
    // The exact letters matter because a value saved under one key text is not found under
    // another.
    EXPECT_EQ(keys::levelUnlocked("1-1"), "Level 1-1 unloked");
    EXPECT_STREQ(GameConfig::version, "1.6");
    EXPECT_TRUE(AdventureInfo::LevelThatWantsNextToBeLaunched.empty());
}

// Walks the three sources from weakest to strongest: the built-in default, then the environment
// variable, then the override. The variable is still set when the override is checked, which
// proves that the override wins.
TEST(GameConfig, BaseAddressOverrideEnvironmentAndDefault) {
    GameConfig::clearBaseURLOverride();
    ::unsetenv("VOLLARY_RANKING_URL");
    EXPECT_EQ(GameConfig::baseURL(), "http://127.0.0.1:8642");
    ::setenv("VOLLARY_RANKING_URL", "http://127.0.0.1:9000/", 1);
    // Trailing slashes are stripped, one here and two in the override below, because ranking paths
    // bring their own leading slash.
    EXPECT_EQ(GameConfig::baseURL(), "http://127.0.0.1:9000");
    GameConfig::setBaseURLOverride("http://127.0.0.1:7000//");
    EXPECT_EQ(GameConfig::baseURL(), "http://127.0.0.1:7000");
    GameConfig::clearBaseURLOverride();
    ::unsetenv("VOLLARY_RANKING_URL");
}

TEST(GameStatusHolder, DeviceIdentifierIsEmptyBeforeAnyPump) {
    // Checked in a fresh run of this program (other tests here create pumps).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the answer out of the child process: 0 for an empty identifier, 1
    // otherwise. The child runs only this test, so the static still has its initial value there.
    EXPECT_EXIT(std::exit(GameStatus::deviceUniqueIdentifier.empty() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(GameConfig, ConstantsAndStoreFlavours) {
    EXPECT_EQ(GameConfig::idGame, 1);
    EXPECT_FALSE(GameConfig::debug);
    EXPECT_TRUE(GameConfig::useRankingSystem);
    EXPECT_EQ(AndroidStoreFlavour::GOOGLE_PLAY, 1);
    EXPECT_EQ(AndroidStoreFlavour::SAMSUNG_APPS, 2);
    EXPECT_EQ(AndroidStoreFlavour::AMAZON_KINDLE, 3);
    EXPECT_EQ(GameConfig::androidStoreFlavour, AndroidStoreFlavour::GOOGLE_PLAY);
    // Every ranking path begins with a slash and is appended directly.
    for (std::string_view base : {GameConfig::productionBaseURL(), GameConfig::developmentBaseURL()}) {
        // This must come before the check below, since back() on an empty string_view is
        // undefined.
        ASSERT_FALSE(base.empty());
        EXPECT_NE(base.back(), '/') << base;
    }
    // The order counts as well as the names, because indexOf returns positions in this list, such
    // as 1 for "Zintaro".
    const std::vector<std::string> expected{"StartMenu", "Zintaro", "Aventura", "1-1", "1-2", "1-3",
                                            "1-4",       "1-5",     "1-6",      "1-7", "1-8", "1-9"};
    EXPECT_EQ(std::vector<std::string>(ReadSceneNames::scenes.begin(), ReadSceneNames::scenes.end()), expected);
}

TEST(SettingsKeys, ExactTexts) {
    const std::pair<std::string_view, const char*> cases[] = {
        {keys::Tubes, "Tubes"},
        {keys::OverallRecords, "Overall records"},
        {keys::OverallDistance, "Overall distance"},
        {keys::OverallEnergyPowerupPicked, "Overall energy powerup picked"},
        {keys::OverallRuns, "Overall runs"},
        {keys::OverallTubes, "Overall tubes"},
        {keys::Nick, "nick"},
        {keys::NickSynchronized, "nickSynchronized"},
        {keys::ScoreSynchronized, "scoreSynchronized"},
        {keys::SoundsOn, "SoundsOn"},
        {keys::CheepOn, "CheepOn"},
        {keys::PitchOn, "PitchOn"},
        {keys::GPGAuthenticated, "GPGAuthenticated"},
        {keys::DefaultNick, "Player"},
        {keys::DefaultNickForServerSync, "Plorrin"},
    };
    // The key is a string_view, so the comparison is by characters and not by pointer.
    for (const auto& [key, text] : cases) EXPECT_EQ(key, text);
    EXPECT_EQ(std::size(keys::AchievementCodes), 12u);
    EXPECT_EQ(keys::levelUnlocked("1-9"), "Level 1-9 unloked");
}

namespace {

// Records, in its per-frame step, whether the run counted as paused then.
struct FrameWatcher : Component, Pausable {
    bool paused = false;
    std::vector<int> seenInFrame;  // 1: paused
    // Notes the flag as it stands during this object's step, so a pause that arrives later in the
    // same frame shows up one entry later.
    void onFrame() override { seenInFrame.push_back(paused ? 1 : 0); }
    void pause() override { paused = true; }
    void resume() override { paused = false; }
    VOLLARY_COMPONENT(FrameWatcher, paused, seenInFrame)
};

}  // namespace

TEST_F(ShellFixture, EscapeActsAfterEveryPerFrameStepOfItsFrame) {
    // The broadcaster comes first in creation order, yet the listener's step of the Escape frame
    // still sees the run going.
    auto& status = engine.world().create("Status").addComponent<InGameStatus>();
    auto& bird = engine.world().create("Bird");
    auto& w = bird.addComponent<FrameWatcher>();
    status.objetos = {&bird};
    frame();
    // The key press waits in the input until the next frame() handles it.
    engine.input().pressKey(Key::Escape);
    frame();
    frame();
    // The entries are the frame before the key, the Escape frame, whose step ran ahead of the
    // pause, and the frame after it.
    EXPECT_EQ(w.seenInFrame, (std::vector<int>{0, 0, 1}));
}

// Escape and a direct resume() must share one paused state. If the key kept its own toggle, the
// second press here would resume a game that is already running.
TEST_F(ShellFixture, ResumeAfterAnEscapePauseLetsTheNextEscapePauseAgain) {
    auto& bird = engine.world().create("Bird");
    auto& l = bird.addComponent<Listener>();
    auto& status = engine.world().create("Status").addComponent<InGameStatus>();
    status.objetos = {&bird};
    press(Key::Escape);
    status.resume();  // the pause menu's "Resume"
    EXPECT_FALSE(status.isPaused());
    press(Key::Escape);
    EXPECT_TRUE(status.isPaused());
    EXPECT_EQ(l.calls, (std::vector<std::string>{"pause", "resume", "pause"}));
}

TEST_F(ShellFixture, ParticlesFreezeOnPauseAndGoOnOnResume) {
    auto& sparks = engine.world().create("Sparks");
    auto& particles = sparks.addComponent<ParticleSystem>();
    sparks.addComponent<PauseResumeParticles>();
    auto& status = engine.world().create("Status").addComponent<InGameStatus>();
    status.objetos = {&sparks};
    // Gives the system time to emit something. Without live particles the freeze checks below
    // would pass without comparing anything.
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_TRUE(particles.isPlaying());
    ASSERT_GT(particles.particleCount(), 0u);
    status.pause();
    EXPECT_TRUE(particles.isPaused());
    // The comparisons below need the positions as they were at the pause, so this must not become
    // a reference into the live system.
    const auto frozen = particles.particles();
    for (int i = 0; i < 5; ++i) frame();
    // Stops the test if the count changed, which keeps the indexing in the next loop in range.
    ASSERT_EQ(particles.particleCount(), frozen.size());
    for (size_t i = 0; i < frozen.size(); ++i) EXPECT_EQ(particles.particles()[i].position, frozen[i].position);
    status.resume();
    EXPECT_FALSE(particles.isPaused());
    EXPECT_TRUE(particles.isPlaying());
    frame();
    EXPECT_NE(particles.particles()[0].position, frozen[0].position);
}
