#pragma once
// Percent-encoding of URL query components and path segments.
#include <string>
#include <string_view>

namespace vollary {

// A-Z, a-z, 0-9, '-', '.', '_' and '~' stay; every other byte becomes %XX (upper-case hex).
// Text is taken as UTF-8, so a non-ASCII character becomes one %XX per byte of its encoding.
std::string percentEncode(std::string_view text);

}  // namespace vollary
