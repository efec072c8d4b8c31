/*
 * Text is walked one well-formed UTF-8 sequence at a time. sequenceLength alone decides what is
 * well formed; checking, repairing, cutting and escaping all step by its result. Where it finds no
 * sequence, the check stops, and the other walks move on by a single byte, so they still reach the
 * end.
 */
#include "engine/platform/utf8_text.h"

#include <cstdint>
#include <cstdio>

namespace vollary {

namespace {

// The length of the well-formed sequence starting at text[pos], or 0 when there is none.
size_t sequenceLength(std::string_view text, size_t pos) {
    // Plain char may be signed, and then a byte such as 0xC2 would be negative and fail the range
    // tests below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, lo = 0xA0;  // no overlong forms
    else if (c == 0xED) n = 3, hi = 0x9F;  // no surrogates
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, lo = 0x90;
    else if (c == 0xF4) n = 4, hi = 0x8F;  // nothing above U+10FFFF
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else return 0;
    // A sequence cut off by the end of the text is refused here, before byte(1) and later bytes
    // could be read past the view.
    if (pos + n > text.size()) return 0;
    if (byte(1) < lo || byte(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return n;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = sequenceLength(text, pos);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::string validUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // A replacement puts three bytes in place of one, so the spare 8 cover four of them; beyond
    // that the string grows by itself.
    out.reserve(text.size() + 8);
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = sequenceLength(text, pos);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only the one byte is skipped, so good text right after it survives: E2 82 41 gives
            // two replacement characters and then A.
            ++pos;
        } else {
            out.append(text.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

std::string_view utf8Prefix(std::string_view text, size_t maxCodepoints) {
    size_t pos = 0;
    for (size_t count = 0; pos < text.size() && count < maxCodepoints; ++count) {
        const size_t n = sequenceLength(text, pos);
        // An invalid byte counts as one character here, so the loop ends on unrepaired text too.
        pos += n == 0 ? 1 : n;
    }
    return text.substr(0, pos);
}

namespace {

// quote 0: a whole message, where quotes and backslashes stand as they are.
std::string escaped(std::string_view text, char quote) {
    std::string out;
    char buf[8];
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = sequenceLength(text, pos);
        const char c = text[pos];
        if (n == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
            out += buf;
            ++pos;
            continue;
        }
        if (n == 1) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else if (c == '\t') out += "\\t";
            else if (quote != 0 && c == '\\') out += "\\\\";
            else if (quote != 0 && c == quote) out += std::string("\\") + quote;
            else if (u < 0x20 || u == 0x7F) {
                std::snprintf(buf, sizeof buf, "\\x%02X", u);
                out += buf;
            } else {
                out += c;
            }
        } else {
            out.append(text.substr(pos, n));
        }
        pos += n;
    }
    return out;
}

}  // namespace

// With the default quote, a"b comes out as "a\"b".
std::string quotedText(std::string_view text, char quote) { return quote + escaped(text, quote) + quote; }

std::string oneLineText(std::string_view text) { return escaped(text, 0); }

}  // namespace vollary
