/*
 * Builds a reduced arcade scene and drives it frame by frame, so that menu tests can act through
 * keys and clicks and read back what was drawn. A test calls open() first, which creates the
 * engine and loads the scene from a MenuSceneConfig; crash(), frame() and click() then move time
 * on. The accessors look objects up by name on each call and do not check for null, so those for
 * the bird, status, pop-up and music are meant for the time the arcade scene is open. Drawn
 * windows and captions are read from the GUI's control records, which show what the last frame
 * drew.
 */
#pragma once
// A small arcade scene for the in-game menu tests: the bird with its forward motion and the menu,
// the pause broadcaster, a camera with music, the achievement pop-up with its two texts, and a
// start menu scene that only marks that it was loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/gui/gui.h"
#include "engine/overlay/overlay.h"
#include "engine/render/camera.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/ingame_gui/in_game_gui_helpers.h"
#include "game/ingame_gui/in_game_gui_manager.h"
#include "game/records/achievement.h"
#include "game/scenes/skins.h"
#include "game/shell/in_game_status.h"
#include "tests/support/gui_click.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/test_bird.h"

namespace vollary::test {

// Fills in the last two base arguments, so a test names only the texts that the pop-up shows.
class TestAchievement : public Achievement {
public:
    TestAchievement(std::string title, std::string subtitle)
        : Achievement(std::move(title), std::move(subtitle), "Test", "") {}
};

struct MenuSceneConfig {
    int width = 1080, height = 1920;
    PlatformKind platform = PlatformKind::Linux;
    // Positions count in screen heights: 1.9 waits above the screen, and showing the pop-up brings
    // it down by one to 0.9. A test that sets hideOnThirdFrame starts at 0.9 instead, because that
    // component does the lifting.
    float popupY = 1.9f;
    bool hideOnThirdFrame = false;
    bool startMenuBuilt = true;  // false: "StartMenu" is listed but has no content yet
    // Percentages of the screen: 80 and 50 on 1080 x 1920 make a window of 864 x 960. Both are
    // ignored when sceneProportions is set.
    int widthProportion = 80, heightProportion = 50;
    bool sceneProportions = false;  // take the game's own proportions for the screen
};

inline void buildMenuScene(Engine& e, const MenuSceneConfig& c) {
    World& w = e.world();
    SceneObject& camObj = w.create("MainCamera");
    auto& cam = camObj.addComponent<Camera>();
    auto& music = camObj.addComponent<AudioSource>();
    music.clip = kClipFlightMusic;
    music.loop = true;
    music.playOnAwake = true;

    SceneObject& popup = w.create("AchievementGUI");
    popup.setPosition({0.5f, c.popupY, 2.f});
    // The names matter twice: the style adjuster sizes texts by these exact names, and popupText()
    // finds them as children of the pop-up.
    for (const char* name : {"AchievementTitleText", "AchievementDescriptionText"}) {
        SceneObject& t = w.create(name, &popup);
        t.addComponent<TextOverlay>();
        t.addComponent<InGameGUIStyleAdjuster>();
    }
    if (c.hideOnThirdFrame) popup.addComponent<HideAchievementOn3Frame>();

    const TestBird<ArcadeBird> b = buildTestBird<ArcadeBird>(w, {.vertical = false, .records = false});
    SceneObject& bird = *b.object;
    // This is the speed a restart has to bring back after crash() has set it to 0.
    b.horizontal->velocity = 5.f;
    auto& menu = *b.menus;

    SceneObject& status = w.create("InGameStatus");
    // The bird is the only object listed here, so pausing reaches the menu and the forward motion
    // through it.
    status.addComponent<InGameStatus>().objetos = {&bird};

    const InGameSkins skins = prepareInGameSkins(e.gui(), e.platform().screenWidth(), e.platform().screenHeight());
    menu.InGameMenuSkin = skins.menu;
    menu.InGameMenuTitleSkin = skins.title;
    menu.InGameMenuTryAgainSkin = skins.tryAgain;
    if (c.sceneProportions) {
        const WindowProportions p = inGameWindowProportions(e.platform().screenWidth(), e.platform().screenHeight());
        menu.menuBoxWidthProportion = p.width;
        menu.menuBoxHeightProportion = p.height;
    } else {
        menu.menuBoxWidthProportion = c.widthProportion;
        menu.menuBoxHeightProportion = c.heightProportion;
    }
    // Exactly two frames when a test steps by 0.25 s, which keeps the pop-up timing countable in
    // frames.
    menu.timeToShowAchievement = 0.5f;
    // The menu gets plain pointers to objects that belong to the world, so the three objects have
    // to exist before this point.
    menu.achievementGUI = &popup;
    menu.mainCamera = &cam;
    menu.inGameStatusObject = &status;
}

struct MenuFixture : ::testing::Test {
    std::unique_ptr<Engine> engine;
    // The fixture owns the achievements, since the menu is given only plain pointers to them; they
    // must stay here while one is queued or shown.
    std::vector<std::unique_ptr<Achievement>> achievements;
    // Used by both frame() and click(), so a test that needs another step changes it here once.
    double dt = 1.0 / 60.0;

    void open(MenuSceneConfig c = {}) {
        Engine::Options o = quietOptions();
        o.screenWidth = c.width;
        o.screenHeight = c.height;
        o.platform = c.platform;
        engine = std::make_unique<Engine>(std::move(o));
        engine->addScene({"StartMenu", c.startMenuBuilt ? std::function<void(Engine&)>(
                                                              [](Engine& e) { e.world().create("StartMenuMarker"); })
                                                        : nullptr});
        // The builder keeps its own copy of c, because the engine holds on to it after open() has
        // returned and its parameter is gone.
        engine->addScene({"Zintaro", [c](Engine& e) { buildMenuScene(e, c); }});
        ASSERT_TRUE(engine->openScene("Zintaro"));
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine->frame(dt);
    }

    SceneObject& bird() { return *engine->world().find("Bird"); }
    InGameGUIManager& menu() { return *bird().getComponent<InGameGUIManager>(); }
    FPlayerHorizontalMovement& mover() { return *bird().getComponent<FPlayerHorizontalMovement>(); }
    InGameStatus& status() { return *engine->world().find("InGameStatus")->getComponent<InGameStatus>(); }
    SceneObject& popup() { return *engine->world().find("AchievementGUI"); }
    TextOverlay& popupText(const char* child) { return *popup().find(child)->getComponent<TextOverlay>(); }
    AudioSource& music() { return *engine->world().find("MainCamera")->getComponent<AudioSource>(); }

    // Starts the scene, then stops the bird as a crash does: the next frame raises the game-over menu.
    void crash() {
        frame();
        // By the end of crash() the menu's showMenu is set, but tests run one more frame before
        // they read the window's controls.
        mover().velocity = 0.f;
        frame();
    }

    Achievement* achievement(std::string title, std::string subtitle = "") {
        // The vector may move its entries as it grows, but the achievements themselves stay where
        // they are, so pointers handed out earlier remain valid.
        achievements.push_back(std::make_unique<TestAchievement>(std::move(title), std::move(subtitle)));
        return achievements.back().get();
    }

    // Returns the first control with this caption, of whichever kind when kind is empty, or null
    // when none was drawn. The pointer leads into the GUI's own list, so read it before running
    // another frame.
    const GuiControlRecord* control(const std::string& caption, const std::string& kind = "") const {
        for (const auto& c : engine->gui().controls())
            if (c.text == caption && (kind.empty() || c.kind == kind)) return &c;
        return nullptr;
    }
    bool shown(const std::string& caption) const { return control(caption) != nullptr; }
    // Windows and spaces are left out and the recorded order is kept, so a test can compare the
    // whole contents of a menu with one list.
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const auto& c : engine->gui().controls())
            if (c.kind != "window" && c.kind != "space") out.push_back(c.text);
        return out;
    }
    std::vector<GuiRect> windows() const {
        std::vector<GuiRect> out;
        for (const auto& c : engine->gui().controls())
            if (c.kind == "window") out.push_back(c.rect);
        return out;
    }

    // Presses and releases the pointer over the control: the click lands in the release frame.
    void click(const std::string& caption) { clickControl(*engine, caption, dt); }
};

}  // namespace vollary::test
