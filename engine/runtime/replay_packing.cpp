/*
 * Computes the CRC-32 a byte at a time from a table built on the first call and kept for later
 * ones.
 */
#include "engine/runtime/replay_packing.h"

#include <array>

namespace vollary {

uint32_t crc32Of(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Empty input gives 0, as the final inversion undoes this one.
    uint32_t c = 0xffffffffu;
    for (char ch : bytes) c = table[(c ^ static_cast<uint8_t>(ch)) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

}  // namespace vollary
