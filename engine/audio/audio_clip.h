#pragma once
// A sound held in memory: 32-bit float PCM, interleaved when stereo.
#include <cstddef>
#include <string>
#include <vector>

namespace vollary {

struct AudioClip {
    static constexpr int kDefaultRate = 48000;

    std::string name;
    int sampleRate = kDefaultRate;
    int channels = 1;            // 1 mono, 2 stereo (interleaved L, R)
    std::vector<float> samples;  // frames() * channels values in [-1, 1]

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    float duration() const {
        return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0.f;
    }
    bool empty() const { return samples.empty(); }
    // One channel of one frame; a mono clip answers the same value for both channels.
    float sample(size_t frame, int channel) const {
        return samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channels > 1 ? channel : 0)];
    }
};

}  // namespace vollary
