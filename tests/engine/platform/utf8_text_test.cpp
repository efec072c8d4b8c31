// Outside text made valid UTF-8, and texts quoted for one-line messages.
#include "engine/platform/utf8_text.h"

#include <gtest/gtest.h>

#include "engine/platform/log.h"

using namespace vollary;

namespace {

// Three bytes long, so each replaced byte makes a text two bytes longer.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Text, InvalidBytesBecomeOneReplacementEach) {
    struct Case {
        std::string in, out;
    };
    // Replacements are counted per bad byte, not per broken sequence: the surrogate's three bytes
    // give three. The literal after \xFF is split because a hex escape would take the following b
    // as another digit. A zero byte is valid and stays.
    for (const Case& c :
         {Case{"Wren", "Wren"}, Case{"Zo\xC3\xAB", "Zo\xC3\xAB"}, Case{"\xF0\x9F\x90\xA6", "\xF0\x9F\x90\xA6"},
          Case{"a\xFF"
               "b",
               "a" + kReplacement + "b"},
          Case{"\xC3", kReplacement},                                        // cut short
          Case{"\xC0\xAF", kReplacement + kReplacement},                     // overlong
          Case{"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate
          Case{"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
          Case{std::string("a\0b", 3), std::string("a\0b", 3)}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(validUtf8(c.in), c.out);
        EXPECT_TRUE(isValidUtf8(validUtf8(c.in)));
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
    }
}

TEST(Utf8Text, PrefixNeverCutsACharacter) {
    // The limit counts characters: three of them take four bytes here, and a cut after three bytes
    // would split the last one.
    EXPECT_EQ(utf8Prefix("Zo\xC3\xAB"
                         "abc",
                         3),
              "Zo\xC3\xAB");
    EXPECT_EQ(utf8Prefix("abc", 10), "abc");
    EXPECT_EQ(utf8Prefix("abc", 0), "");
}

TEST(Utf8Text, QuotedTextIsOneLine) {
    EXPECT_EQ(quotedText("Try again", '\''), "'Try again'");
    EXPECT_EQ(quotedText("a\nb\r\tc", '\''), "'a\\nb\\r\\tc'");
    // Only the quote in use and the backslash are escaped, so double quotes stay plain between
    // single ones.
    EXPECT_EQ(quotedText("it's \"x\" \\", '\''), "'it\\'s \"x\" \\\\'");
    // The explicit length brings the zero byte into the text.
    EXPECT_EQ(quotedText(std::string("\x01\x7F\xFF\0", 4)), "\"\\x01\\x7F\\xFF\\x00\"");
    EXPECT_EQ(quotedText("Zo\xC3\xAB"), "\"Zo\xC3\xAB\"");
    // Line breaks are escaped here too, but no quotes are added and those inside stay as they are.
    EXPECT_EQ(oneLineText("line 1\nline 'two'"), "line 1\\nline 'two'");
}

TEST(Utf8Text, TheLogKeepsValidLinesOnly) {
    Log log;
    log.setEcho(false);
    log.write("reply \xFF\xFE");
    const auto lines = log.takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "reply " + kReplacement + kReplacement);
}

}  // namespace
