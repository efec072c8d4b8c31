// Raw deflate through the page's copy of zlib (pako, loaded before the game's code), called
// synchronously: a replay is a few kilobytes.
#include <emscripten.h>

#include <cstdlib>

#include "engine/runtime/replay_packing.h"

// clang-format off
EM_JS(int, vollary_deflate_raw, (const char* src, int n, char** out), {
    var packed = pako.deflateRaw(HEAPU8.subarray(src, src + n), { level: 9, memLevel: 9 });
    var p = _malloc(packed.length || 1);
    HEAPU8.set(packed, p);
    HEAPU32[out >> 2] = p;
    return packed.length;
});

// The length unpacked, -1 for a broken stream, -2 for one that goes on past the limit; the
// stream is read in pieces so a small file that claims to unpack huge stops at the limit.
EM_JS(int, vollary_inflate_raw, (const char* src, int n, int limit, char** out), {
    var total = 0, chunks = [], tooLong = false;
    var inflater = new pako.Inflate({ raw: true, chunkSize: 65536 });
    inflater.onData = function(chunk) {
        total += chunk.length;
        if (total > limit) { tooLong = true; throw new Error("too long"); }
        chunks.push(chunk);
    };
    try {
        inflater.push(HEAPU8.subarray(src, src + n), true);
    } catch (e) {
        return tooLong ? -2 : -1;
    }
    if (!inflater.ended || inflater.err) return tooLong ? -2 : -1;
    if (inflater.strm.avail_in > 0) return -3;
    var p = _malloc(total || 1), at = 0;
    for (var i = 0; i < chunks.length; ++i) { HEAPU8.set(chunks[i], p + at); at += chunks[i].length; }
    HEAPU32[out >> 2] = p;
    return total;
});
// clang-format on

namespace vollary {

std::string deflateBytes(std::string_view plain) {
    char* out = nullptr;
    const int n = vollary_deflate_raw(plain.data(), static_cast<int>(plain.size()), &out);
    std::string packed(out, static_cast<size_t>(n));
    std::free(out);
    return packed;
}

bool inflateBytes(std::string_view packed, size_t limit, std::string& plain, std::string& error) {
    char* out = nullptr;
    const int n = vollary_inflate_raw(packed.data(), static_cast<int>(packed.size()), static_cast<int>(limit), &out);
    if (n < 0) {
        error = n == -2 ? "it unpacks to more than it says" : n == -3 ? "it has bytes after its packed data" : "its data is broken";
        return false;
    }
    plain.assign(out, static_cast<size_t>(n));
    std::free(out);
    return true;
}

}  // namespace vollary
