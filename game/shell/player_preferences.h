#pragma once
// What the player chose on "Controls and sound", read from the stored settings and handed to the
// engine: the keys for flapping and for the light, the music and effects volumes. Applied when a
// scene is built and again whenever the screen changes one; reduced motion and larger text are read
// by the parts they change.
#include <string>

#include "engine/input/input.h"

namespace vollary {

class Engine;
class StoredSettings;

struct PlayerPreferences {
    int musicVolume = 100;  // percent
    int effectsVolume = 100;
    Key flapKey = Input::kDefaultFlapKey;
    Key lightKey = Input::kDefaultLightKey;
    bool reducedMotion = false;
    bool largerText = false;

    // A stored key name that is not a key reads as the default; volumes are held to 0..100.
    static PlayerPreferences read(const StoredSettings& settings);
    void write(StoredSettings& settings) const;
};

// Hands the stored choices to the input and the audio.
void applyPlayerPreferences(Engine& engine);

// The start menu's drift and spin, and the bird's trail, stand still.
bool reducedMotion(const StoredSettings& settings);
// The factor the style pass gives every font size: 1, or 1.25 with larger text.
float textScale(const StoredSettings& settings);

// "Space", "Shift", "F": a key as the controls screen names it.
std::string keyCaption(Key key);

}  // namespace vollary
