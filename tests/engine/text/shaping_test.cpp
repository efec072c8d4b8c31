// Names in any script, checked against a reference: the same text shaped by HarfBuzz and ordered by
// FriBidi directly, on the same font files, must give the glyphs the game's layout places, in the
// same visual order and at the same pen positions.
#include <gtest/gtest.h>

#include <fribidi.h>
#include <hb.h>

#include <string>
#include <vector>

#include "engine/text/font.h"
#include "tests/support/reference_font.h"

namespace vollary {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjk = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
constexpr const char* kSymbols = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
constexpr uint32_t kGlyphBits = (1u << 24) - 1;

// One run of a single-script, single-direction name, shaped by the library alone.
struct Reference {
    std::vector<uint32_t> glyphs;
    std::vector<float> x;
};

Reference shapeDirectly(const char* fontFile, const std::u32string& text, float px) {
    const test::ReferenceFont ref(fontFile);
    // The direction as FriBidi finds it for the whole name.
    std::vector<FriBidiCharType> types(text.size());
    fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()), static_cast<FriBidiStrIndex>(text.size()),
                           types.data());
    const FriBidiParType dir = fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(text.size()));
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0, -1);
    hb_buffer_set_direction(buf, dir == FRIBIDI_PAR_RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(ref.font(), buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    Reference r;
    float pen = 0;
    const float s = ref.scale(px);
    for (unsigned i = 0; i < n; ++i) {
        r.glyphs.push_back(info[i].codepoint);
        r.x.push_back(pen + static_cast<float>(pos[i].x_offset) * s);
        pen += static_cast<float>(pos[i].x_advance) * s;
    }
    hb_buffer_destroy(buf);
    return r;
}

TEST(Shaping, NamesInThreeScriptsMatchTheShapingLibrary) {
    ASSERT_TRUE(Font::shapesText());
    struct Case {
        const char* what;
        std::u32string text;
        const char* file;
        uint32_t face;  // which built-in face draws it: 0 DejaVu, 1 CJK, 2 symbols
    };
    const Case cases[] = {
        {"Chinese", U"王小明", kCjk, 1},
        {"Arabic, joined and right to left", U"سلام", kDejaVu, 0},
        {"Arabic with marks", U"مُحَمَّد", kDejaVu, 0},
        {"emoji", U"🐦🐧", kSymbols, 2},
    };
    const Font& f = Font::get(FontFace::Regular);
    constexpr float px = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reference ref = shapeDirectly(c.file, c.text, px);
        const auto placed = f.layoutLine(encodeUtf8(c.text), px);
        ASSERT_EQ(placed.size(), ref.glyphs.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].key >> 24, c.face) << i;
            EXPECT_EQ(placed[i].key & kGlyphBits, ref.glyphs[i]) << i;
            EXPECT_NEAR(placed[i].x, ref.x[i], 0.01f) << i;
            EXPECT_NE(placed[i].key & kGlyphBits, 0u) << "no missing glyph";
        }
    }
    // Joined Arabic is not the four isolated letters: the shaper chose other glyphs.
    const Reference isolated = shapeDirectly(kDejaVu, U"س ل ا م", px);
    const auto joined = f.layoutLine("سلام", px);
    EXPECT_NE(joined.front().key & kGlyphBits, isolated.glyphs.back());
}

TEST(Shaping, ARightToLeftNameAmongLatinTextKeepsItsOwnOrder) {
    const Font& f = Font::get(FontFace::Regular);
    constexpr float px = 30;
    // Logical order: "Wren ", the Arabic word, " Jay". The Arabic stands between them, its letters
    // drawn right to left: its last letter leftmost.
    const auto line = f.layoutLine("Wren سلام Jay", px);
    const auto word = f.layoutLine("سلام", px);
    const auto wren = f.layoutLine("Wren ", px);
    ASSERT_GE(line.size(), wren.size() + word.size() + 2);
    EXPECT_EQ(line.front().codepoint, U'W');
    EXPECT_EQ(line.back().codepoint, U'y');
    const float arabicStart = f.measureLine("Wren ", px);
    for (size_t i = 0; i < word.size(); ++i) {
        EXPECT_EQ(line[wren.size() + i].key, word[i].key) << i;
        EXPECT_NEAR(line[wren.size() + i].x, arabicStart + word[i].x, 0.01f) << i;
    }
    // Glyphs come out left to right on the screen.
    for (size_t i = 1; i < line.size(); ++i) EXPECT_GE(line[i].x, line[i - 1].x - 0.01f) << i;
    // Numbers after an Arabic word go with it, as the bidi algorithm has them: "57" stands left of it.
    const auto score = f.layoutLine("Wren سلام 57", px);
    EXPECT_EQ(score[wren.size()].codepoint, U'5');
}

TEST(Shaping, WhatNoFaceHasIsACleanBoxAndBadBytesStayMarked) {
    const Font& f = Font::get(FontFace::Regular);
    constexpr float px = 32;
    // A private-use character no face has: the box, never the replacement mark.
    const auto placed = f.layoutLine("a\xEE\x80\x80" "b", px);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1].key, 0xFF000000u);
    const GlyphBitmap box = f.rasterizeGlyph(placed[1].key, px);
    ASSERT_GT(box.width, 0);
    ASSERT_GT(box.height, 0);
    // An outline: inked edges, an empty middle.
    const auto at = [&](int x, int y) { return box.pixels[static_cast<size_t>(y * box.width + x)]; };
    EXPECT_EQ(at(0, box.height / 2), 255);
    EXPECT_EQ(at(box.width / 2, 0), 255);
    EXPECT_EQ(at(box.width / 2, box.height / 2), 0);
    EXPECT_GT(placed[2].x, placed[1].x + box.width * 0.5f);
    // Malformed bytes are what the replacement mark is for.
    const auto bad = f.layoutLine("a\xFF" "b", px);
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[1].codepoint, U'\uFFFD');
    EXPECT_NE(bad[1].key, 0xFF000000u);
    // Plain Latin keeps the fast path's exact positions.
    const auto latin = f.layoutLine("Try again", px);
    EXPECT_FLOAT_EQ(f.measureLine("Try again", px), latin.back().x + f.advance(U'n', px));
}

}  // namespace
}  // namespace vollary
