#pragma once
// Checks for everything a request carries, so nothing malformed reaches storage or a reply.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vollary::server {

inline constexpr std::int64_t kMaxPoints = 1'000'000'000;
inline constexpr std::size_t kMaxNameLength = 32;    // code points
inline constexpr std::size_t kMaxTokenLength = 128;  // code points
inline constexpr std::size_t kMaxOsLength = 32;
inline constexpr std::size_t kMaxModeLength = 32;
inline constexpr std::size_t kMaxStageLength = 64;

// Number of code points when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF), else nothing.
std::optional<std::size_t> utf8Length(std::string_view text);

// A whole decimal number 0..1,000,000,000, digits only (no sign, no spaces).
std::optional<std::int64_t> parsePoints(std::string_view text);
// A game number: digits only, small enough for an int.
std::optional<int> parseGameNumber(std::string_view text);
// "True"/"False" as the client writes them; lower case and 1/0 are taken too.
std::optional<bool> parseDeadFlag(std::string_view text);

// Well-formed UTF-8 of at most maxLength code points.
bool isValidText(std::string_view text, std::size_t maxLength);
// 1..128 code points of well-formed UTF-8 without control characters.
bool isValidToken(std::string_view token);

}  // namespace vollary::server
