#pragma once
// One fingerprint of the engine's exact maths over a fixed grid of inputs, for the desktop's test
// and the browser build's check under node: both must come to the same number.
#include <cstdint>
#include <cstring>

#include "engine/platform/exact_math.h"

namespace vollary::test {

inline uint64_t exactMathFingerprint() {
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&](float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ULL;
        }
    };
    for (int i = -20000; i <= 20000; ++i) {
        const float x = static_cast<float>(i) * 0.0123f;
        mix(exact::sin(x));
        mix(exact::cos(x));
        mix(exact::tan(x));
        mix(exact::atan2(x, 1.5f - x * 0.25f));
        mix(exact::asin(static_cast<float>(i) / 20000.f));
    }
    return h;
}

// What exactMathFingerprint() gives on every build.
constexpr uint64_t kExactMathFingerprint = 0x864ab638f3d0efa9ULL;

}  // namespace vollary::test
