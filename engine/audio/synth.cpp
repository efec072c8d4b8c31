/*
 * Resolves a built-in clip name either to freshly rendered samples or to just its length; both
 * lookups must know the same names.
 */
#include "engine/audio/synth.h"

#include "engine/audio/synth_detail.h"

namespace vollary {

using namespace synth_detail;

const char* chirpClipName(int variant) {
    static const char* names[3] = {kClipChirp1, kClipChirp2, kClipChirp3};
    // C++ remainders keep the sign, so adding 3 brings negatives into range: -1 gives (-1 + 3) % 3
    // = 2.
    return names[((variant % 3) + 3) % 3];
}

std::optional<AudioClip> synthByName(std::string_view name) {
    for (int v = 0; v < 3; ++v)
        if (name == chirpClipName(v)) return synthChirp(v);
    if (name == kClipCrash) return synthCrash();
    if (name == kClipMenuMusic) return synthMenuMusic();
    if (name == kClipFlightMusic) return synthFlightMusic();
    return std::nullopt;
}

std::optional<float> builtinClipDuration(std::string_view name) {
    // Rounds to whole frames first, as the renderers do, so the result matches the rendered clip.
    auto secs = [](double s) { return static_cast<float>(static_cast<double>(framesFor(s)) / kRate); };
    for (int v = 0; v < 3; ++v)
        if (name == chirpClipName(v)) return secs(chirpSeconds(v));
    if (name == kClipCrash) return secs(kCrashSeconds);
    if (name == kClipMenuMusic) return secs(menuMusicSeconds());
    if (name == kClipFlightMusic) return secs(flightMusicSeconds());
    return std::nullopt;
}

}  // namespace vollary
