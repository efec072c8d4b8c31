#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/runtime/engine.h"
#include "game/shell/game_config.h"
#include "game/shell/in_game_status.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"

using namespace vollary;

namespace {

struct Listener : Component, Pausable {
    std::vector<std::string> calls;
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    VOLLARY_COMPONENT(Listener, calls)
};

struct ShellFixture : ::testing::Test {
    Engine engine{[] {
        Engine::Options o;
        o.echoLog = false;
        o.deviceId = "device-1234567";
        return o;
    }()};
    void frame() { engine.frame(1 / 60.f); }
    void press(Key k) {
        engine.input().pressKey(k);
        frame();
        engine.input().releaseKey(k);
        frame();
    }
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
    auto& late = bird.addComponent<Listener>();
    press(Key::Escape);
    EXPECT_TRUE(status.isPaused());
    EXPECT_TRUE(late.calls.empty());
    auto& empty = engine.world().create("Empty").addComponent<InGameStatus>();
    frame();
    empty.pause();
    EXPECT_TRUE(empty.isPaused());
}

TEST_F(ShellFixture, UpdatePumpSetsTheDeviceIdentityOnceAndCallsUpdatables) {
    GameStatus::deviceUniqueIdentifier.clear();
    auto& pump = engine.world().create("Pump").addComponent<MainThreadEventManager>();
    engine.world().runCreates();
    EXPECT_EQ(GameStatus::deviceUniqueIdentifier, "device-1234567");
    engine.platform().setDeviceId("other");
    engine.world().create("Pump2").addComponent<MainThreadEventManager>();
    engine.world().runCreates();
    EXPECT_EQ(GameStatus::deviceUniqueIdentifier, "device-1234567");

    struct Counter : IUpdatable {
        int n = 0;
        void update() override { ++n; }
    } c;
    pump.AddUpdatable(&c);
    pump.AddUpdatable(&c);
    frame();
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
    EXPECT_EQ(ReadSceneNames::indexOf("1-9"), 11);
    EXPECT_EQ(ReadSceneNames::indexOf("Zintaro"), 1);
    EXPECT_FALSE(ReadSceneNames::indexOf("RunnerTest"));
    EXPECT_TRUE(GameStatus::isPlatformMobile(PlatformKind::Android));
    EXPECT_TRUE(GameStatus::isPlatformMobile(PlatformKind::WP8));
    EXPECT_FALSE(GameStatus::isPlatformMobile(PlatformKind::BB10));
    EXPECT_FALSE(GameStatus::isPlatformMobile(PlatformKind::Linux));
    EXPECT_EQ(keys::levelUnlocked("1-1"), "Level 1-1 unloked");
    EXPECT_STREQ(GameConfig::version, "1.6");
    EXPECT_TRUE(AdventureInfo::LevelThatWantsNextToBeLaunched.empty());
}

TEST(GameConfig, BaseAddressOverrideEnvironmentAndDefault) {
    GameConfig::clearBaseURLOverride();
    ::unsetenv("VOLLARY_RANKING_URL");
    EXPECT_EQ(GameConfig::baseURL(), "http://127.0.0.1:8642");
    ::setenv("VOLLARY_RANKING_URL", "http://127.0.0.1:9000/", 1);
    EXPECT_EQ(GameConfig::baseURL(), "http://127.0.0.1:9000");
    GameConfig::setBaseURLOverride("http://127.0.0.1:7000//");
    EXPECT_EQ(GameConfig::baseURL(), "http://127.0.0.1:7000");
    GameConfig::clearBaseURLOverride();
    ::unsetenv("VOLLARY_RANKING_URL");
}
