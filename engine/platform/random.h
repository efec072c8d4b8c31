#pragma once
// Seedable random numbers. Every generator the game makes is derived from the run's one.
#include <cstdint>

namespace vollary {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t next();
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive], both ends reachable.
    float rangeFloat(float minInclusive, float maxInclusive);
    // A new independent generator whose seed comes from this one.
    Random derive();
    uint64_t seed() const { return seed_; }

    // The whole generator, for a replay that starts in the middle of a run of draws.
    struct State {
        uint64_t seed = 0;
        uint64_t words[4]{};
    };
    State state() const;
    void setState(const State& state);

private:
    uint64_t state_[4]{};
    uint64_t seed_ = 0;
};

}  // namespace vollary
