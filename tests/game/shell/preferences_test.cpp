// The player's stored choices as the engine gets them.
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/shell/player_preferences.h"
#include "game/shell/settings_keys.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

// Volumes are stored as whole percentages and reach the audio as fractions, so 40 is expected as
// 0.4; 140 is held to 1 and -5 to 0. Unusable key names such as "f11" or an empty string give
// Space for the flap and Shift for the light.
TEST(PlayerPreferences, StoredChoicesReachTheInputAndTheAudioAndBadOnesReadAsDefaults) {
    struct Case {
        const char* what;
        int music, effects;
        const char* flap;
        const char* light;
        float wantMusic, wantEffects;
        Key wantFlap, wantLight;
    };
    const Case cases[] = {
        {"chosen", 40, 75, "f", "l", 0.4f, 0.75f, Key::F, Key::L},
        {"out of range", 140, -5, "space", "shift", 1.f, 0.f, Key::Space, Key::Shift},
        {"no such key", 100, 100, "f11", "", 1.f, 1.f, Key::Space, Key::Shift},
        {"Escape stays the back key", 100, 100, "escape", "escape", 1.f, 1.f, Key::Space, Key::Shift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so that no case reads volumes or keys left by the one
        // before.
        Engine e(test::quietOptions());
        StoredSettings& s = e.settings();
        s.setInt(keys::MusicVolume, c.music);
        s.setInt(keys::EffectsVolume, c.effects);
        s.setString(keys::FlapKey, c.flap);
        s.setString(keys::LightKey, c.light);
        // Must follow the four writes: the checks below read the audio and input, not the
        // settings.
        applyPlayerPreferences(e);
        EXPECT_FLOAT_EQ(e.audio().musicVolume(), c.wantMusic);
        EXPECT_FLOAT_EQ(e.audio().effectsVolume(), c.wantEffects);
        EXPECT_EQ(e.input().flapKey(), c.wantFlap);
        EXPECT_EQ(e.input().lightKey(), c.wantLight);
    }
}

TEST(PlayerPreferences, ComfortFlagsAndKeyCaptions) {
    Engine e(test::quietOptions());
    // Nothing has been stored yet, so these two checks pin the defaults.
    EXPECT_FALSE(reducedMotion(e.settings()));
    EXPECT_FLOAT_EQ(textScale(e.settings()), 1.f);
    e.settings().setInt(keys::ReducedMotion, 1);
    e.settings().setInt(keys::LargerText, 1);
    EXPECT_TRUE(reducedMotion(e.settings()));
    EXPECT_FLOAT_EQ(textScale(e.settings()), 1.25f);
    // Captions depend on the key alone, so the flags stored above play no part here.
    EXPECT_EQ(keyCaption(Key::Space), "Space");
    EXPECT_EQ(keyCaption(Key::F), "F");
    EXPECT_EQ(keyCaption(Key::LeftCtrl), "Left Ctrl");
    EXPECT_EQ(keyCaption(Key::Num7), "7");
}
