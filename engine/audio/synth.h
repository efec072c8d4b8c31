#pragma once
// The game's sounds, made in code: bird chirps, the crash and two pieces of music. Every function
// returns the same samples on every call (no global state, fixed noise seeds), at 48 kHz, with
// every sample in [-1, 1], faded so that nothing clicks. Music clips loop seamlessly: the tails of
// the last notes are folded back onto the start.
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace vollary {

// Names of the built-in clips, as an AudioSource's `clip` names them.
inline constexpr const char* kClipChirp1 = "chirp1";
inline constexpr const char* kClipChirp2 = "chirp2";
inline constexpr const char* kClipChirp3 = "chirp3";
inline constexpr const char* kClipCrash = "crash";
inline constexpr const char* kClipMenuMusic = "menu_music";
inline constexpr const char* kClipFlightMusic = "flight_music";

// "chirp1" .. "chirp3" for variants 0 .. 2.
const char* chirpClipName(int variant);

// A small bird's chirp, mono. Variants 0, 1, 2 are three different calls (others wrap around).
AudioClip synthChirp(int variant);
// A soft-bodied crash: a noise burst over a low thump, mono.
AudioClip synthCrash();
// The start menu's gentle loop, stereo, about 27 s.
AudioClip synthMenuMusic();
// The livelier flight loop, stereo, about 27 s.
AudioClip synthFlightMusic();

// A built-in clip by name, or nothing for an unknown name.
std::optional<AudioClip> synthByName(std::string_view name);
// The duration of a built-in clip without making it (the headless clock needs only this).
std::optional<float> builtinClipDuration(std::string_view name);

namespace synth_detail {
class SongRender;
}

// Makes one built-in clip a piece at a time, for a thread that must go on drawing frames meanwhile
// (the page has no other). However the work is cut, the samples are synthByName's.
//
//   ClipMaker m(kClipMenuMusic);
//   while (!m.step(std::chrono::milliseconds(3))) drawAFrame();
//   AudioClip music = *m.take();
class ClipMaker {
public:
    explicit ClipMaker(std::string_view name);  // an unknown name is done at once and makes nothing
    ~ClipMaker();
    ClipMaker(ClipMaker&&) noexcept;
    ClipMaker& operator=(ClipMaker&&) noexcept;

    // Works for about `budget` (always at least one piece: a note, or a whole short clip). True once
    // the clip is whole.
    bool step(std::chrono::duration<double> budget);
    bool done() const { return done_; }
    // The finished clip (nothing for an unknown name, or before done()).
    std::optional<AudioClip> take();

private:
    std::unique_ptr<synth_detail::SongRender> song_;
    std::optional<AudioClip> clip_;
    bool done_ = false;
};

}  // namespace vollary
