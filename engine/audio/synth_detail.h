#pragma once
// The building blocks the synthesised sounds share: fixed noise, a sine table, ramps and fades, and
// the lengths of the clips (the headless clock asks for them without making the clips). Only the
// synthesiser's own sources include this: synth_chirps.cpp (chirps and the crash), synth_music.cpp
// (the two loops) and synth.cpp (clips by name).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace vollary::synth_detail {

inline constexpr int kRate = AudioClip::kDefaultRate;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// A fixed noise source, so every call makes the same samples.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float next() {  // uniform in [-1, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) * (2.f / 16777216.f) - 1.f;
    }
};

// Sine by table: cheap enough for thousands of notes, identical on every call.
class SineTable {
public:
    static constexpr int kSize = 4096;
    SineTable() {
        for (int i = 0; i <= kSize; ++i) t_[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kSize));
    }
    // `phase` in cycles; any real value.
    float operator()(double phase) const {
        double p = phase - static_cast<double>(static_cast<long long>(phase));
        if (p < 0) p += 1.0;
        const double x = p * kSize;
        int i = static_cast<int>(x);
        if (i >= kSize) i = kSize - 1;
        const float f = static_cast<float>(x - i);
        return t_[static_cast<size_t>(i)] + (t_[static_cast<size_t>(i) + 1] - t_[static_cast<size_t>(i)]) * f;
    }

private:
    std::array<float, kSize + 1> t_{};
};

inline const SineTable& sine() {
    static const SineTable t;
    return t;
}

// Raised-cosine ramp 0 -> 1 over x in [0, 1]: no corner at either end.
inline float smoothRamp(float x) {
    x = std::clamp(x, 0.f, 1.f);
    return 0.5f - 0.5f * std::cos(static_cast<float>(kPi) * x);
}

inline double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Scales so the loudest sample sits at `peak` (never louder than 1).
inline void normalise(std::vector<float>& s, float peak) {
    float m = 0.f;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m <= 0.f) return;
    const float k = peak / m;
    for (float& v : s) v *= k;
}

// Fades in over the first `in` frames and out over the last `out` (one-shot sounds only; loops must not fade).
inline void fadeEnds(AudioClip& c, size_t in, size_t out) {
    const size_t n = c.frames();
    const auto ch = static_cast<size_t>(c.channels);
    in = std::min(in, n / 2);
    out = std::min(out, n / 2);
    for (size_t i = 0; i < in; ++i) {
        const float g = smoothRamp(static_cast<float>(i) / static_cast<float>(in));
        for (size_t k = 0; k < ch; ++k) c.samples[i * ch + k] *= g;
    }
    for (size_t i = 0; i < out; ++i) {
        const float g = smoothRamp(static_cast<float>(i) / static_cast<float>(out));
        for (size_t k = 0; k < ch; ++k) c.samples[(n - 1 - i) * ch + k] *= g;
    }
}

inline size_t framesFor(double seconds) { return static_cast<size_t>(std::llround(seconds * kRate)); }

// A piece of music made one note at a time (synth_music.cpp).
class SongRender {
public:
    virtual ~SongRender() = default;
    // Adds the next note; false once every note is in.
    virtual bool renderNext() = 0;
    // Adds what is left and hands over the finished clip.
    virtual AudioClip finish() = 0;
};
std::unique_ptr<SongRender> menuMusicRender();
std::unique_ptr<SongRender> flightMusicRender();

// Lengths in seconds.
double chirpSeconds(int variant);
inline constexpr double kCrashSeconds = 0.8;
double menuMusicSeconds();
double flightMusicSeconds();

}  // namespace vollary::synth_detail
