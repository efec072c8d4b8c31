#pragma once
// Every stored-settings key the game uses. Keys are compared exactly; "unloked" is spelled as stored.
#include <string>
#include <string_view>

#include "engine/platform/platform.h"

namespace vollary::keys {

inline constexpr std::string_view Tubes = "Tubes";
inline constexpr std::string_view OverallRecords = "Overall records";
inline constexpr std::string_view OverallDistance = "Overall distance";
inline constexpr std::string_view OverallEnergyPowerupPicked = "Overall energy powerup picked";
inline constexpr std::string_view OverallRuns = "Overall runs";
inline constexpr std::string_view OverallTubes = "Overall tubes";
inline constexpr std::string_view Nick = "nick";
inline constexpr std::string_view NickSynchronized = "nickSynchronized";
inline constexpr std::string_view ScoreSynchronized = "scoreSynchronized";
inline constexpr std::string_view SoundsOn = "SoundsOn";
inline constexpr std::string_view CheepOn = "CheepOn";
inline constexpr std::string_view PitchOn = "PitchOn";
inline constexpr std::string_view GPGAuthenticated = "GPGAuthenticated";

// The "Controls and sound" choices: volumes in percent, keys by the runner's names, flags 1 or 0.
inline constexpr std::string_view MusicVolume = "Music volume";
inline constexpr std::string_view EffectsVolume = "Effects volume";
inline constexpr std::string_view FlapKey = "Flap key";
inline constexpr std::string_view LightKey = "Light key";
inline constexpr std::string_view ReducedMotion = "Reduced motion";
inline constexpr std::string_view LargerText = "Larger text";
// Kept by the window with its size; the controls screen writes it too.
inline constexpr std::string_view Fullscreen = window_keys::Fullscreen;

// Defaults of the nickname reads: the start menu's server sync passes a different one.
inline constexpr std::string_view DefaultNick = "Player";
inline constexpr std::string_view DefaultNickForServerSync = "Plorrin";

// "Level " + scene name + " unloked": set when that adventure level is completed.
inline std::string levelUnlocked(std::string_view sceneName) {
    std::string key = "Level ";
    key += sceneName;
    key += " unloked";
    return key;
}

// The earned flags of the achievement catalogue.
inline constexpr std::string_view AchievementCodes[] = {
    "Achievement 100",      "Achievement 1000",        "Achievement 100 Times",
    "Achievement 10 Times", "Achievement 1500",        "Achievement 20 energy PU in a run",
    "Achievement 50",       "Achievement 500 Times",   "Achievement5Records",
    "Achievement debug",    "Achievement Energy 1000", "Achievement low energy",
};

}  // namespace vollary::keys
