/*
 * Turns the stored settings into a checked PlayerPreferences and back, and hands the checked
 * values to input and audio. Callers read the whole struct, change fields and write it back. Input
 * and audio notice nothing until applyPlayerPreferences runs, and it reads the store again, so
 * write has to come first.
 */
#include "game/shell/player_preferences.h"

#include <algorithm>
#include <cctype>

#include "engine/audio/audio_system.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/shell/settings_keys.h"

namespace vollary {

namespace {
Key storedKey(const StoredSettings& s, std::string_view key, Key fallback) {
    const std::string name = s.getString(key, keyName(fallback));
    // Escape is the back key and cannot be taken over.
    const auto k = keyFromName(name);
    // An unknown name and a stored Escape both give the fallback; the stored text stays as it is
    // until the next write.
    return k && *k != Key::Escape ? *k : fallback;
}
}  // namespace

PlayerPreferences PlayerPreferences::read(const StoredSettings& s) {
    PlayerPreferences p;
    // A stored 250 reads as 100 and -5 as 0, which keeps the gains computed in
    // applyPlayerPreferences within 0..1.
    p.musicVolume = std::clamp(s.getInt(keys::MusicVolume, 100), 0, 100);
    p.effectsVolume = std::clamp(s.getInt(keys::EffectsVolume, 100), 0, 100);
    p.flapKey = storedKey(s, keys::FlapKey, Input::kDefaultFlapKey);
    p.lightKey = storedKey(s, keys::LightKey, Input::kDefaultLightKey);
    p.reducedMotion = s.getInt(keys::ReducedMotion, 0) != 0;
    p.largerText = s.getInt(keys::LargerText, 0) != 0;
    return p;
}

// Volumes go out unclamped; the next read brings them back into range.
void PlayerPreferences::write(StoredSettings& s) const {
    s.setInt(keys::MusicVolume, musicVolume);
    s.setInt(keys::EffectsVolume, effectsVolume);
    s.setString(keys::FlapKey, keyName(flapKey));
    s.setString(keys::LightKey, keyName(lightKey));
    s.setInt(keys::ReducedMotion, reducedMotion ? 1 : 0);
    s.setInt(keys::LargerText, largerText ? 1 : 0);
}

void applyPlayerPreferences(Engine& e) {
    const PlayerPreferences p = PlayerPreferences::read(e.settings());
    e.input().setFlapKey(p.flapKey);
    e.input().setLightKey(p.lightKey);
    e.audio().setMusicVolume(static_cast<float>(p.musicVolume) / 100.f);
    e.audio().setEffectsVolume(static_cast<float>(p.effectsVolume) / 100.f);
}

bool reducedMotion(const StoredSettings& s) { return s.getInt(keys::ReducedMotion, 0) != 0; }

float textScale(const StoredSettings& s) { return s.getInt(keys::LargerText, 0) != 0 ? 1.25f : 1.f; }

std::string keyCaption(Key key) {
    switch (key) {
        case Key::LeftCtrl:
            return "Left Ctrl";
        case Key::RightCtrl:
            return "Right Ctrl";
        default:
            break;
    }
    std::string name(keyName(key));
    // toupper is undefined for negative char values, hence the cast to unsigned char first.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

}  // namespace vollary
