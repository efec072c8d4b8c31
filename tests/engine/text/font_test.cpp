/*
 * Pins down how text is measured, wrapped, decoded and drawn, using the regular and bold faces
 * that Font::get hands out. Most checks compare measurements with one another, so they hold
 * without exact pixel widths. The few fixed ratios, for line height and capital height, belong to
 * the DejaVu typeface and have to change if another font is used.
 */
#include "engine/text/font.h"

#include <gtest/gtest.h>

namespace vollary {
namespace {

const Font& regular() { return Font::get(FontFace::Regular); }
const Font& bold() { return Font::get(FontFace::Bold); }

TEST(Font, WiderStringsMeasureWider) {
    EXPECT_GT(regular().measureLine("Back to main menu", 40), regular().measureLine("Back", 40));
    EXPECT_GT(regular().measureLine("WWW", 40), regular().measureLine("iii", 40));
    EXPECT_GT(regular().measureLine("Try again", 80), regular().measureLine("Try again", 40));
    EXPECT_EQ(regular().measureLine("", 40), 0.f);
}

TEST(Font, BoldIsWiderThanRegular) {
    EXPECT_GT(bold().measureLine("Quova Studios", 32), regular().measureLine("Quova Studios", 32));
}

TEST(Font, SameTextMeasuresTheSameEveryTime) {
    const float a = regular().measureLine("Ranking (57)", 98);
    const float b = regular().measureLine("Ranking (57)", 98);
    EXPECT_EQ(a, b);
    EXPECT_EQ(regular().wrap("one two three four five", 20, 80).size(),
              regular().wrap("one two three four five", 20, 80).size());
}

TEST(Font, SizeScalesLinearly) {
    const float w10 = regular().measureLine("Vollary", 10), w100 = regular().measureLine("Vollary", 100);
    // The half pixel leaves room for rounding, which the factor of ten enlarges.
    EXPECT_NEAR(w100, w10 * 10, 0.5f);
    EXPECT_NEAR(regular().lineHeight(100), 116.4f, 1.0f);  // DejaVu: ascent - descent is about 1.16 em
    EXPECT_GT(regular().ascent(50), 0);
    EXPECT_LT(regular().descent(50), 0);
}

TEST(Font, LineBreaksMakeLines) {
    const TextSize s = regular().measure("\nLevel completed\n", 40);
    // The breaks at the start and the end each add an empty line around the text, so two breaks
    // make three lines.
    EXPECT_EQ(s.lines, 3);
    EXPECT_FLOAT_EQ(s.height, 3 * regular().lineHeight(40));
    EXPECT_FLOAT_EQ(s.width, regular().measureLine("Level completed", 40));
    // Empty text still takes up one line, so its height is not zero.
    EXPECT_EQ(regular().measure("", 40).lines, 1);
}

TEST(Font, WrapKeepsLinesWithinWidth) {
    const std::string text = "ERROR RETRIEVING DATA and a rather long sentence that will not fit on one line";
    const float maxW = 200;
    const auto lines = regular().wrap(text, 20, maxW);
    ASSERT_GT(lines.size(), 1u);
    for (const auto& l : lines) {
        EXPECT_LE(l.width, maxW);
        EXPECT_NE(text[l.begin], ' ');  // no leading blanks
    }
    // Every word survives the wrap in order.
    std::string joined;
    // The begin and end of a line are byte positions in the original text. A wrap drops the single
    // blank at the break, so joining the pieces with one blank must give the text back.
    for (const auto& l : lines) joined += (joined.empty() ? "" : " ") + text.substr(l.begin, l.end - l.begin);
    EXPECT_EQ(joined, text);
}

TEST(Font, WordLongerThanWidthBreaksBetweenCharacters) {
    // There is no blank to break at, so the only way to stay within 50 is to split the word.
    const auto lines = regular().wrap("Supercalifragilistic", 20, 50);
    ASSERT_GT(lines.size(), 1u);
    for (const auto& l : lines) EXPECT_LE(l.width, 50.f);
}

TEST(Font, TabsAdvanceToStops) {
    // A tab stop is four blanks wide. Both texts begin at a stop, so each tab moves on by the full
    // width.
    const float tab = 4 * regular().advance(U' ', 20);
    EXPECT_NEAR(regular().measureLine("\tx", 20), tab + regular().advance(U'x', 20), 0.01f);
    EXPECT_NEAR(regular().measureLine("\t\tx", 20), 2 * tab + regular().advance(U'x', 20), 0.01f);
}

TEST(Font, Utf8RoundTripAndMalformedBytes) {
    const std::string s = "Ni\xc3\xb1o \xe2\x98\x85 \xf0\x9f\x90\xa6";
    // The 14 bytes hold eight characters: five of one byte, and one each of two, three and four
    // bytes.
    EXPECT_EQ(utf8Length(s), 8u);
    EXPECT_EQ(encodeUtf8(decodeUtf8(s)), s);
    // The literal is split because the compiler would otherwise read the b as a further hex digit
    // of the escape.
    EXPECT_EQ(decodeUtf8("a\xff"
                         "b"),
              (std::u32string{U'a', 0xFFFD, U'b'}));
    // The replacement is made per bad byte, not per broken sequence, so two bytes give two marks.
    EXPECT_EQ(decodeUtf8("\xe2\x98"), (std::u32string{0xFFFD, 0xFFFD}));  // cut short
    EXPECT_EQ(decodeUtf8("\xc0\xaf"), (std::u32string{0xFFFD, 0xFFFD}));  // overlong
    EXPECT_GT(regular().measureLine("\xc3\xb1", 20), 0.f);
}

TEST(Font, RasterizesGlyphsAtSmallAndLargeSizes) {
    for (float px : {10.f, 48.f, 200.f}) {
        const GlyphBitmap g = regular().rasterize(U'A', px);
        EXPECT_GT(g.width, 0);
        EXPECT_GT(g.height, 0);
        EXPECT_LT(g.yOffset, 0);  // above the baseline
        EXPECT_EQ(g.pixels.size(), static_cast<size_t>(g.width * g.height));
        int max = 0;
        // Looks for the darkest coverage, because a bitmap of the right size could still be blank
        // or faint.
        for (auto p : g.pixels) max = std::max<int>(max, p);
        EXPECT_GT(max, 200);
        // The tolerance grows with the size but keeps two pixels for rounding: 7.3 plus or minus 3
        // at size 10, and 146 plus or minus 22 at size 200.
        EXPECT_NEAR(g.height, px * 0.73f, px * 0.1f + 2);  // cap height of DejaVu
    }
    // A blank has nothing to draw but must still move the pen, or words would run together.
    const GlyphBitmap space = regular().rasterize(U' ', 40);
    EXPECT_EQ(space.pixels.size(), 0u);
    EXPECT_GT(space.advance, 0);
}

TEST(Font, LayoutLinePlacesGlyphsLeftToRight) {
    const auto glyphs = regular().layoutLine("Tubes", 30);
    ASSERT_EQ(glyphs.size(), 5u);
    for (size_t i = 1; i < glyphs.size(); ++i) EXPECT_GT(glyphs[i].x, glyphs[i - 1].x);
    EXPECT_EQ(glyphs[0].x, 0);
}

}  // namespace
}  // namespace vollary
