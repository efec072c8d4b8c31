// Raw deflate through zlib.
#include <zlib.h>

#include "engine/runtime/replay_packing.h"

namespace vollary {

std::string deflateBytes(std::string_view plain) {
    z_stream z{};
    // Raw deflate (negative window bits): the replay's header carries its own size and checksum.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // The bound is zlib's worst case for this size, so one call with Z_FINISH has room for the
    // whole stream; the string is then cut to what was written.
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Unpacks in a single call, so the limit and not the stream decides how much memory is taken. The
// text in plain is meaningful only when this returns true.
bool inflateBytes(std::string_view packed, size_t limit, std::string& plain, std::string& error) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        error = "the decompressor would not start";
        return false;
    }
    plain.assign(limit + 1, '\0');  // one byte more shows a stream that goes on past the limit
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(plain.data());
    z.avail_out = static_cast<uInt>(plain.size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t got = z.total_out;
    const bool consumed = z.avail_in == 0;
    inflateEnd(&z);
    // Tested before the return code, since a stream stopped by a full buffer would otherwise pass
    // for one cut short. With a limit of 100 the buffer holds 101: a stream of 100 passes, a
    // longer one fills it and is refused.
    if (got > limit) {
        error = "it unpacks to more than it says";
        return false;
    }
    // The output still had room here, so Z_BUF_ERROR means that the input ran out before the
    // stream's end.
    if (rc != Z_STREAM_END) {
        error = got > limit ? "it unpacks to more than it says" : rc == Z_BUF_ERROR ? "it is cut short" : "its data is broken";
        return false;
    }
    if (!consumed) {
        error = "it has bytes after its packed data";
        return false;
    }
    plain.resize(got);
    return true;
}

}  // namespace vollary
