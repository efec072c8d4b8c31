#pragma once
// Text that comes from outside the game (server replies, stored values, typed text, files) is made
// valid UTF-8 where it enters, so every later step (layout, the log, the runner's JSON dump) can
// rely on it. A byte that does not start a well-formed sequence becomes U+FFFD, one per byte, as
// the font's decoder shows it.
#include <string>
#include <string_view>

namespace vollary {

bool isValidUtf8(std::string_view text);
// The text itself when it is valid already (no copy work beyond the check).
std::string validUtf8(std::string_view text);
// The first `maxCodepoints` characters of a valid UTF-8 text, never cutting a character in two.
std::string_view utf8Prefix(std::string_view text, size_t maxCodepoints);

// A text for a one-line message: between `quote`s, with line breaks, tabs, other control
// characters, the quote and the backslash escaped, and invalid bytes as \xNN.
std::string quotedText(std::string_view text, char quote = '"');
// A whole message on one line: line breaks and control characters escaped as above.
std::string oneLineText(std::string_view text);

}  // namespace vollary
