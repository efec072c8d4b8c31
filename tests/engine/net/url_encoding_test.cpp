#include "engine/net/url_encoding.h"

#include <gtest/gtest.h>

namespace vollary {
namespace {

TEST(PercentEncode, KeepsUnreservedAndEncodesEverythingElse) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a&b=c?d#e/f+g%h", "a%26b%3Dc%3Fd%23e%2Ff%2Bg%25h"},
        {"!*'();:@$,[]", "%21%2A%27%28%29%3B%3A%40%24%2C%5B%5D"},
        {"\xC3\xB1", "%C3%B1"},                // n with tilde: two bytes
        {"\xE2\x82\xAC", "%E2%82%AC"},         // euro sign: three bytes
        {"\xF0\x9F\x90\xA6", "%F0%9F%90%A6"},  // bird emoji: four bytes
        {std::string("\0x", 2), "%00x"},
        {"\x7F\xFF", "%7F%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vollary
