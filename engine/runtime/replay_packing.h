#pragma once
// The general-purpose compressor under the replay format: raw deflate, from zlib on the desktop and
// from the page's own copy of it in the browser. Both read what the other wrote.
#include <cstdint>
#include <string>
#include <string_view>

namespace vollary {

std::string deflateBytes(std::string_view plain);
// False with a reason for a stream that is broken, or that would unpack to more than `limit`.
bool inflateBytes(std::string_view packed, size_t limit, std::string& plain, std::string& error);
// CRC-32 (the one of zip and PNG).
uint32_t crc32Of(std::string_view bytes);

}  // namespace vollary
