/*
 * Plays or stops the bird's chirps; the sound and chirp settings gate playing but not stopping.
 */
#include "game/bird/play_cheep.h"

#include "engine/audio/audio_source.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/shell/settings_keys.h"

namespace vollary {

void PlayCheep::PlayRandom() {
    StoredSettings& s = engine().settings();
    if (s.getInt(keys::SoundsOn, 1) == 0) return;
    if (s.getInt(keys::CheepOn, 1) == 0) return;
    AudioSource* chirps[] = {pio1, pio2, pio3};
    // The upper bound is exclusive, so the index is 0 to 2. Drawing an empty slot leaves that flap
    // silent.
    if (AudioSource* pick = chirps[engine().random().range(0, 3)]) pick->play();
}

void PlayCheep::shutUpBird() {
    for (AudioSource* a : {pio1, pio2, pio3})
        if (a) a->stop();
}

}  // namespace vollary
