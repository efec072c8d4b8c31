// "Controls and sound", opened from the options screen: the music and effects volumes, the keys
// for flapping and for the light, fullscreen, reduced motion and larger text. Every choice is
// stored at once and handed to the engine; Escape and "Back" return to the options.
#include <string>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/shell/player_preferences.h"
#include "game/shell/settings_keys.h"
#include "game/start_menu/start_menu_gui_manager.h"

namespace vollary {

void StartMenuGuiManager::drawControlsMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    StoredSettings& s = e.settings();
    const PlayerPreferences before = PlayerPreferences::read(s);
    PlayerPreferences p = before;
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label(kControlsMenu);
    useSkin(InGameMenuSkin);
    controlsScrollPosition = gui.beginScrollView(controlsScrollPosition);

    auto volume = [&](const char* name, int& percent) {
        // The about screen's smaller text: a caption over its bar, on one line at every size.
        if (AboutMenuSkin) gui.label(std::string(name) + ": " + std::to_string(percent) + "%", AboutMenuSkin->label);
        else gui.label(std::string(name) + ": " + std::to_string(percent) + "%");
        percent = static_cast<int>(gui.slider(static_cast<float>(percent), 0.f, 100.f) + 0.5f);
    };
    volume("Music volume", p.musicVolume);
    volume("Effects volume", p.effectsVolume);

    auto keyButton = [&](const char* action, Key current) {
        const std::string caption = keyBeingChosen == action ? std::string("Press a key for ") + action + "..."
                                                             : std::string(action) + " key: " + keyCaption(current);
        if (gui.button(caption)) keyBeingChosen = keyBeingChosen == action ? "" : action;
    };
    keyButton("Flap", p.flapKey);
    keyButton("Light", p.lightKey);
    if (gui.button("Reset keys")) {
        p.flapKey = Input::kDefaultFlapKey;
        p.lightKey = Input::kDefaultLightKey;
        keyBeingChosen.clear();
    }

    const bool full = gui.toggle(e.platform().fullscreen(), "Fullscreen (F11)");
    if (full != e.platform().fullscreen()) {
        e.platform().setFullscreen(full);
        s.setInt(keys::Fullscreen, full ? 1 : 0);
    }
    p.reducedMotion = gui.toggle(p.reducedMotion, "Reduced motion");
    p.largerText = gui.toggle(p.largerText, "Larger text");

    gui.endScrollView();
    useSkin(BackButtonSkin);
    if (gui.button("Back")) {
        keyBeingChosen.clear();
        menu = "Options";
    }
    gui.endVertical();

    if (p.musicVolume != before.musicVolume || p.effectsVolume != before.effectsVolume ||
        p.flapKey != before.flapKey || p.lightKey != before.lightKey || p.reducedMotion != before.reducedMotion ||
        p.largerText != before.largerText) {
        p.write(s);
        applyPlayerPreferences(e);
        // Larger text resizes every style from the next pass on.
        if (p.largerText != before.largerText) setStyles();
    }
}

void StartMenuGuiManager::takeChosenKey() {
    Engine& e = engine();
    const Input& in = e.input();
    // Escape (or a controller's B) keeps the key there was; the menu's own keys are not taken.
    if (in.buttonDown("Back")) {
        keyBeingChosen.clear();
        e.gui().takeKeysThisFrame();
        return;
    }
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        const Key key = static_cast<Key>(k);
        if (!in.keyDown(key) || key == Key::Escape) continue;
        PlayerPreferences p = PlayerPreferences::read(e.settings());
        (keyBeingChosen == "Flap" ? p.flapKey : p.lightKey) = key;
        p.write(e.settings());
        applyPlayerPreferences(e);
        keyBeingChosen.clear();
        // The chosen key does not also move or press anything on the screen.
        e.gui().takeKeysThisFrame();
        return;
    }
}

}  // namespace vollary
