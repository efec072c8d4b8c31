/*
 * Finds a built-in clip by name and makes it, in one go or a piece at a time, or gives its length
 * without making it. For music, the piecewise maker holds a half-made song until the last note is
 * in, then swaps it for the finished clip; other names are settled in the constructor.
 */
#include "engine/audio/synth.h"

#include "engine/audio/synth_detail.h"

namespace vollary {

using namespace synth_detail;

const char* chirpClipName(int variant) {
    static const char* names[3] = {kClipChirp1, kClipChirp2, kClipChirp3};
    // A C++ remainder keeps the sign, so adding 3 brings negative variants into range: -1 becomes
    // 2 and picks chirp3.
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

ClipMaker::ClipMaker(std::string_view name) {
    if (name == kClipMenuMusic) song_ = menuMusicRender();
    else if (name == kClipFlightMusic) song_ = flightMusicRender();
    else {
        // Chirps and the crash take a millisecond or so: one piece.
        clip_ = synthByName(name);
        done_ = true;
    }
}

// Defaulted here, where SongRender is a complete type: the header only declares it, and unique_ptr
// needs the whole type to delete it.
ClipMaker::~ClipMaker() = default;
ClipMaker::ClipMaker(ClipMaker&&) noexcept = default;
ClipMaker& ClipMaker::operator=(ClipMaker&&) noexcept = default;

bool ClipMaker::step(std::chrono::duration<double> budget) {
    if (done_) return true;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(budget);
    // The first piece is made before the deadline is checked, so even a zero budget moves the song
    // on.
    bool more = song_->renderNext();
    while (more && Clock::now() < until) more = song_->renderNext();
    if (!more) {
        clip_ = song_->finish();
        song_.reset();
        done_ = true;
    }
    return done_;
}

std::optional<AudioClip> ClipMaker::take() {
    if (!done_) return std::nullopt;
    return std::move(clip_);
}

std::optional<float> builtinClipDuration(std::string_view name) {
    // Rounds to whole frames first, as the synthesiser does, so the answer matches the made clip.
    auto secs = [](double s) { return static_cast<float>(static_cast<double>(framesFor(s)) / kRate); };
    for (int v = 0; v < 3; ++v)
        if (name == chirpClipName(v)) return secs(chirpSeconds(v));
    if (name == kClipCrash) return secs(kCrashSeconds);
    if (name == kClipMenuMusic) return secs(menuMusicSeconds());
    if (name == kClipFlightMusic) return secs(flightMusicSeconds());
    return std::nullopt;
}

}  // namespace vollary
