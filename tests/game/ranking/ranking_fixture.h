/*
 * Runs the ranking client in a real engine against a local scripted server, one frame at a time.
 * SetUp sets the base address and device id before it asks for the connector, and TearDown clears
 * both because they are static state that outlives the test. A test hands a call to the driver
 * component, which runs it within a frame, and then steps frames until a condition holds. Log
 * lines pile up across those frames for later searches.
 */
#pragma once
// An engine with the ranking client, talking to a scripted server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/http_client.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/ranking/quova_ranking_connector.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/shell/game_config.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/quiet_engine.h"

namespace vollary {

// Runs a call from inside a frame, after the per-frame hooks, as game code does.
class FrameDriver : public Component {
public:
    // Holds one pending call; assigning another before the frame runs replaces it.
    std::function<void()> next;
    void onAfterFrame() override {
        if (!next) return;
        auto f = std::move(next);
        // Cleared before the call runs, so the call may itself set a new one for a later frame. A
        // moved-from std::function has an unspecified state, hence the explicit null.
        next = nullptr;
        f();
    }
    VOLLARY_COMPONENT(FrameDriver)
};

class RankingFixture : public ::testing::Test {
protected:
    static Engine::Options options() {
        Engine::Options o = test::quietOptions();
        o.platform = PlatformKind::Android;
        return o;
    }

    void SetUp() override {
        GameConfig::setBaseURLOverride(server.base());
        GameStatus::deviceUniqueIdentifier = deviceId;
        rc = &ensureRankingConnector(engine);
        driver = &engine.world().create("Driver").addComponent<FrameDriver>();
        frame();
        engine.log().takeLines();
    }
    void TearDown() override {
        GameConfig::clearBaseURLOverride();
        GameStatus::deviceUniqueIdentifier.clear();
    }

    void frame() {
        engine.frame(1.f / 60.f);
        auto lines = engine.log().takeLines();
        logLines.insert(logLines.end(), lines.begin(), lines.end());
    }
    // Runs `call` inside the next frame.
    void inFrame(std::function<void()> call) {
        driver->next = std::move(call);
        frame();
    }
    // Frames until pred holds, with a wall-clock deadline generous enough for a loaded machine;
    // true when it did.
    bool runUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // Tested before stepping, so a condition that already holds costs no frame.
            if (pred()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Counts the result of the last frame when the deadline passed during it.
        return pred();
    }
    // Returns at once when no routine is running, so start the work first, for example with
    // inFrame().
    bool runUntilIdle() {
        return runUntil([&] { return engine.routines().running() == 0; });
    }
    bool logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    bool loggedPrefix(const std::string& prefix) const {
        return std::any_of(logLines.begin(), logLines.end(), [&](const auto& l) { return l.starts_with(prefix); });
    }
    std::string path(const char* suffix) const { return std::string(suffix) + "1"; }
    void storeFlags(int nick, int score) {
        engine.settings().setInt("nickSynchronized", nick);
        engine.settings().setInt("scoreSynchronized", score);
    }

    std::string deviceId = "d3v1ce-9f8e7d6c";
    // Declared before the engine and so destroyed after it: the server is still there while the
    // engine shuts down.
    testing::TestServer server;
    Engine engine{options()};
    QuovaRankingConnector* rc = nullptr;
    FrameDriver* driver = nullptr;
    std::vector<std::string> logLines;
};

}  // namespace vollary
