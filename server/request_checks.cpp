/*
 * Stateless checks that turn request text into typed values or refuse it, with an empty optional
 * or false and no exceptions. The text checks both go through one strict UTF-8 decoder, so their
 * limits count code points, not bytes.
 */
#include "server/request_checks.h"

namespace vollary::server {

std::optional<std::size_t> utf8Length(std::string_view text) {
    std::size_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        std::size_t extra;
        std::uint32_t cp;
        // 0xC0 and 0xC1 match no branch since they could only start overlong pairs, so the later
        // overlong test needs just the longer forms.
        if (c < 0x80) {
            ++p;
            ++count;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return std::nullopt;
        }
        // Keeps the loop below from reading past the view when the last sequence is cut short.
        if (static_cast<std::size_t>(end - p) <= extra) return std::nullopt;
        for (std::size_t i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return std::nullopt;
            // E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return std::nullopt;  // overlong
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        p += extra + 1;
        ++count;
    }
    return count;
}

std::optional<std::int64_t> parsePoints(std::string_view text) {
    // Ten digits fit easily in 64 bits, so the sum cannot overflow before the limit is tested;
    // leading zeros count as digits.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxPoints) return std::nullopt;
    return value;
}

std::optional<int> parseGameNumber(std::string_view text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<bool> parseDeadFlag(std::string_view text) {
    if (text == "True" || text == "true" || text == "1") return true;
    if (text == "False" || text == "false" || text == "0") return false;
    return std::nullopt;
}

// Empty text passes, unlike in isValidToken.
bool isValidText(std::string_view text, std::size_t maxLength) {
    const auto length = utf8Length(text);
    return length && *length <= maxLength;
}

bool isValidToken(std::string_view token) {
    const auto length = utf8Length(token);
    if (!length || *length == 0 || *length > kMaxTokenLength) return false;
    // Unsigned, because as negative chars the bytes of multibyte characters would fall below 0x20
    // and be refused.
    for (unsigned char c : token)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace vollary::server
