/*
 * Tests the functions that check and convert the text of a request, with no server or store
 * involved. Parsers and the length count answer bad input with an empty optional, the validators
 * with false.
 */
#include "server/request_checks.h"

#include <gtest/gtest.h>

namespace vollary::server {
namespace {

// Length is in code points, not bytes: "Zo" plus the two bytes C3 AB gives 3. Malformed text gives
// nullopt, which is distinct from a length of 0.
TEST(RequestChecks, Utf8LengthCountsCodePointsAndRejectsMalformedText) {
    struct Case {
        std::string text;
        std::optional<std::size_t> length;
    };
    // The text with a NUL inside is given its size, since a bare literal would end at the NUL.
    const std::vector<Case> cases{
        {"", 0},
        {"Wren", 4},
        {"Zo\xC3\xAB", 3},
        {"\xE2\x9C\x88", 1},
        {"\xF0\x9F\x90\xA6", 1},
        {"\xF4\x8F\xBF\xBF", 1},  // U+10FFFF
        {std::string("a\0b", 3), 3},
        {"\xFF", std::nullopt},
        {"\x80", std::nullopt},              // stray continuation byte
        {"\xC0\xAF", std::nullopt},          // overlong '/'
        {"\xE0\x80\xAF", std::nullopt},      // overlong
        {"\xF0\x80\x80\xAF", std::nullopt},  // overlong
        {"\xED\xA0\x80", std::nullopt},      // surrogate
        {"\xF4\x90\x80\x80", std::nullopt},  // above U+10FFFF
        {"\xC3", std::nullopt},              // cut short
        {"\xE2\x9C", std::nullopt},
        {"\xC3\x28", std::nullopt},  // bad continuation
    };
    // PrintToString escapes the raw bytes, so a failing malformed case can still be read.
    for (const auto& c : cases) EXPECT_EQ(utf8Length(c.text), c.length) << testing::PrintToString(c.text);
}

TEST(RequestChecks, PointsAreWholeNumbersUpToOneBillion) {
    EXPECT_EQ(parsePoints("0"), 0);
    EXPECT_EQ(parsePoints("17"), 17);
    EXPECT_EQ(parsePoints("1000000000"), 1'000'000'000);
    EXPECT_EQ(parsePoints("0000000017"), 17);
    // 1000000001 is one over the limit. 00000000001 is worth just 1 but has eleven digits, one
    // more than the 0000000017 accepted above.
    for (const char* bad : {"", "-1", "+1", " 1", "1 ", "1.0", "1e3", "1000000001", "9999999999", "00000000001", "abc"})
        EXPECT_EQ(parsePoints(bad), std::nullopt) << bad;
}

// Length limits are inclusive, and control characters, DEL among them, make a token invalid.
TEST(RequestChecks, TokensAndTexts) {
    EXPECT_TRUE(isValidToken("a"));
    EXPECT_TRUE(isValidToken(std::string(128, 'a')));
    EXPECT_FALSE(isValidToken(""));
    EXPECT_FALSE(isValidToken(std::string(129, 'a')));
    EXPECT_FALSE(isValidToken("a\tb"));
    EXPECT_FALSE(isValidToken("a\x7F"));
    EXPECT_TRUE(isValidText("", 32));
    EXPECT_TRUE(isValidText(std::string(32, 'x'), 32));
    EXPECT_FALSE(isValidText(std::string(33, 'x'), 32));
    EXPECT_EQ(parseGameNumber("1"), 1);
    EXPECT_EQ(parseGameNumber("-1"), std::nullopt);
    EXPECT_EQ(parseGameNumber("1234567890"), std::nullopt);
    EXPECT_EQ(parseDeadFlag("True"), true);
    EXPECT_EQ(parseDeadFlag("False"), false);
    // An unknown word is told apart from False.
    EXPECT_EQ(parseDeadFlag("yes"), std::nullopt);
}

}  // namespace
}  // namespace vollary::server
