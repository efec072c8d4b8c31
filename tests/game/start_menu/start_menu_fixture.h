#pragma once
// The start scene in an in-process engine, with clicks and keys fed frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/gui/gui.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/settings/stored_settings.h"
#include "game/scenes/start_menu_scene.h"
#include "game/shell/game_config.h"
#include "game/start_menu/star_menu_ambience.h"
#include "game/start_menu/start_menu_gui_manager.h"
#include "tests/support/input_helpers.h"
#include "tests/support/quiet_engine.h"

namespace vollary::test {

struct StartMenuFixture : ::testing::Test {
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        // Nothing listens there: the start-up sync fails fast and stays on this machine.
        GameConfig::setBaseURLOverride("http://127.0.0.1:9");
        AdventureInfo::LevelThatWantsNextToBeLaunched.clear();
    }
    void TearDown() override {
        engine.reset();
        GameConfig::clearBaseURLOverride();
        AdventureInfo::LevelThatWantsNextToBeLaunched.clear();
    }

    // Builds the engine; `before` may write stored settings before the scene opens.
    template <class Fn = void (*)(Engine&)>
    void open(
        int w = 1080, int h = 1920, PlatformKind platform = PlatformKind::Linux, Fn before = [](Engine&) {}) {
        Engine::Options o = quietOptions();
        o.screenWidth = w;
        o.screenHeight = h;
        o.platform = platform;
        o.deviceId = "device-under-test";
        engine = std::make_unique<Engine>(std::move(o));
        engine->addScene({"StartMenu", buildStartMenuScene});
        engine->addScene({"Zintaro", nullptr});
        before(*engine);
        ASSERT_TRUE(engine->openScene("StartMenu"));
        frame();
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine->frame(1.0 / 60.0);
    }

    StartMenuGuiManager& menu() { return *engine->world().find("StartMenu")->getComponent<StartMenuGuiManager>(); }
    AudioSource& music() { return *engine->world().find("StartMenu")->getComponent<AudioSource>(); }
    StoredSettings& settings() { return engine->settings(); }

    bool has(const std::string& caption, const std::string& kind = "") {
        return engine->gui().findControl(caption, kind, 0).has_value();
    }
    // Presses and releases over the control, then lets one more frame draw the result.
    void click(const std::string& caption, const std::string& kind = "") {
        auto at = engine->gui().findControl(caption, kind, 0);
        ASSERT_TRUE(at.has_value()) << "no control '" << caption << "' on screen " << menu().menu;
        engine->input().mouseDown(*at);
        frame();
        engine->input().mouseUp(*at);
        frame();
        frame();
    }
    void press(Key k) { pressKeyOnce(*engine, k); }
    const GuiControlRecord* control(const std::string& caption, const std::string& kind = "") {
        for (const auto& c : engine->gui().controls())
            if (c.text == caption && (kind.empty() || c.kind == kind)) return &c;
        return nullptr;
    }
};

}  // namespace vollary::test
