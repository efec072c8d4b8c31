#pragma once
// Helpers shared by the audio tests.
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace vollary::test {

inline double rms(const std::vector<float>& s, size_t from = 0, size_t to = static_cast<size_t>(-1)) {
    to = std::min(to, s.size());
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

inline float peak(const std::vector<float>& s) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    return m;
}

// Sign changes per second of one channel, counted where the signal is clearly audible.
inline double zeroCrossingRate(const AudioClip& c, int channel = 0) {
    const size_t n = c.frames();
    size_t crossings = 0, counted = 0;
    float pk = 0;
    for (size_t i = 0; i < n; ++i) pk = std::max(pk, std::fabs(c.sample(i, channel)));
    for (size_t i = 1; i < n; ++i) {
        const float a = c.sample(i - 1, channel), b = c.sample(i, channel);
        if (std::fabs(a) < 0.05f * pk && std::fabs(b) < 0.05f * pk) continue;
        ++counted;
        if ((a < 0) != (b < 0)) ++crossings;
    }
    return counted ? static_cast<double>(crossings) * c.sampleRate / static_cast<double>(counted) : 0;
}

// A mono clip of `frames` samples from f(i).
template <class F>
AudioClip makeClip(const char* name, size_t frames, F f) {
    AudioClip c;
    c.name = name;
    c.channels = 1;
    c.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) c.samples[i] = f(i);
    return c;
}

}  // namespace vollary::test
