/*
 * Deterministic random numbers from four 64-bit words of state. A seed is spread over the words by
 * splitmix, next() steps them, and the ranged draws and derive() take their bits from next(), so
 * the same seed and the same order of calls give the same results.
 */
#include "engine/platform/random.h"

namespace vollary {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(uint64_t seed) {
    seed_ = seed;
    uint64_t s = seed;
    // An all-zero state would give nothing but zeros from next(). splitmix yields four different
    // words, so even seed 0 does not end there.
    for (auto& w : state_) w = splitmix(s);
}

uint64_t Random::next() {  // xoshiro256**
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits first, as the difference can overflow int. For range(-2, 3) the span is
    // 5, and a draw with remainder 4 gives 2.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps the draw uniform for spans that do not divide 2^64.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::rangeFloat(float minInclusive, float maxInclusive) {
    // 24 random bits over 2^24 - 1 steps, so both ends can come out.
    const double u = static_cast<double>(next() >> 40) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(minInclusive + (static_cast<double>(maxInclusive) - minInclusive) * u);
}

Random::State Random::state() const {
    State s;
    s.seed = seed_;
    for (int i = 0; i < 4; ++i) s.words[i] = state_[i];
    return s;
}

void Random::setState(const State& s) {
    seed_ = s.seed;
    for (int i = 0; i < 4; ++i) state_[i] = s.words[i];
}

// Takes one draw from this generator, so deriving shifts everything drawn from it later.
Random Random::derive() { return Random(next()); }

}  // namespace vollary
