/*
 * Turns one stretch of decoded text into placed glyphs, and supplies the metrics and the box for
 * characters the main face lacks. In a shaping build, shapeStretch picks a face per character,
 * cuts the text into runs of one face and one bidi level, puts the runs in visual order and shapes
 * each with HarfBuzz while a pen moves right. The fallback faces live in one table, filled on
 * first use and only read afterwards. Both the stb and HarfBuzz sides work in font units and scale
 * to pixels at the end, so measuring and drawing agree.
 */
#include "engine/text/text_shaping.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#if defined(VOLLARY_TEXT_SHAPING)
#include <fribidi.h>
#include <hb.h>
#endif

#if defined(VOLLARY_FALLBACK_FONTS)
// The fallback faces, read into the program when it is built (as the DejaVu faces are).
#define VOLLARY_EMBED_FONT(symbol, path)                                                                  \
    asm(".section .rodata\n.balign 16\n.global " #symbol "\n" #symbol ":\n.incbin \"" path "\"\n.global " #symbol \
        "End\n" #symbol "End:\n.byte 0\n.previous\n")
// Each use defines two labels, the name and the name with End, so a font's byte count is the
// difference of their addresses. The extern "C" declarations below must spell the same names,
// since the assembler labels are not mangled.
VOLLARY_EMBED_FONT(vollary_font_cjk, VOLLARY_CJK_FONT_FILE);
VOLLARY_EMBED_FONT(vollary_font_symbols, VOLLARY_SYMBOLS_FONT_FILE);
extern "C" const unsigned char vollary_font_cjk[], vollary_font_cjkEnd[];
extern "C" const unsigned char vollary_font_symbols[], vollary_font_symbolsEnd[];
#endif

namespace vollary::text_detail {

namespace {

// While `ok` is false `info` must not be used, and `hb` stays null, which faceFor tests before
// asking the face for a glyph.
struct Fallback {
    stbtt_fontinfo info{};
    int unitsPerEm = 2048;
    bool ok = false;
#if defined(VOLLARY_TEXT_SHAPING)
    hb_font_t* hb = nullptr;
#endif
};

struct Fallbacks {
    Fallback faces[kFallbackFaces];
    Fallbacks() {
#if defined(VOLLARY_FALLBACK_FONTS)
        // The order here fixes the face numbers: index 0 is face 1 and index 1 is face 2, as
        // stored in the glyph keys. Swapping entries would make keys draw from the wrong font.
        const unsigned char* data[kFallbackFaces] = {vollary_font_cjk, vollary_font_symbols};
        const unsigned char* end[kFallbackFaces] = {vollary_font_cjkEnd, vollary_font_symbolsEnd};
        for (int i = 0; i < kFallbackFaces; ++i) {
            Fallback& f = faces[i];
            f.ok = stbtt_InitFont(&f.info, data[i], stbtt_GetFontOffsetForIndex(data[i], 0)) != 0;
            if (!f.ok) continue;
            // The scale for a one-pixel em is 1 / unitsPerEm, so its inverse gives the em size
            // back: 0.001 becomes 1000. Rounding removes the floating-point error.
            f.unitsPerEm = static_cast<int>(std::lround(1.0f / stbtt_ScaleForMappingEmToPixels(&f.info, 1.0f)));
#if defined(VOLLARY_TEXT_SHAPING)
            hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data[i]),
                                             static_cast<unsigned>(end[i] - data[i]), HB_MEMORY_MODE_READONLY,
                                             nullptr, nullptr);
            hb_face_t* face = hb_face_create(blob, 0);
            f.hb = hb_font_create(face);
            hb_font_set_scale(f.hb, f.unitsPerEm, f.unitsPerEm);
            hb_font_make_immutable(f.hb);
            // The HarfBuzz font holds its own reference to the face, and the face to the blob, so
            // only the local references are dropped here.
            hb_face_destroy(face);
            hb_blob_destroy(blob);
#else
            (void)end;
#endif
        }
#endif
    }
};

const Fallbacks& fallbacks() {
    static const Fallbacks f;
    return f;
}

}  // namespace

const stbtt_fontinfo* fallbackFace(int face) {
    // Face 0 is the font's own and has no entry in the table, so it gives null like any number out
    // of range.
    if (face < 1 || face > kFallbackFaces) return nullptr;
    const Fallback& f = fallbacks().faces[face - 1];
    return f.ok ? &f.info : nullptr;
}

int fallbackUnitsPerEm(int face) {
    return face >= 1 && face <= kFallbackFaces ? fallbacks().faces[face - 1].unitsPerEm : 2048;
}

float fallbackAdvance(char32_t cp, float px) {
    for (int face = 1; face <= kFallbackFaces; ++face) {
        const stbtt_fontinfo* info = fallbackFace(face);
        if (!info) continue;
        // Glyph index 0 means the face lacks the character, so the search goes on to the next
        // face.
        const int g = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        if (g == 0) continue;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, g, &adv, &lsb);
        return static_cast<float>(adv) * px / static_cast<float>(fallbackUnitsPerEm(face));
    }
    return missingGlyphAdvance(px);
}

// Also the pen step for missing glyphs in shapeStretch, so a measured line and its drawn boxes
// stay in step. At 20 px it gives round(12.4) = 12.
float missingGlyphAdvance(float px) { return std::round(px * 0.62f); }

// At px 28 and ascentPx 26 the advance is 17, the box 14 by 19 with a stroke of 2, and xOffset is
// round(1.5) = 2. The minimum of 3 by 4 pixels keeps a hole inside a one-pixel stroke at tiny
// sizes.
GlyphBitmap missingGlyphBox(float px, float ascentPx) {
    GlyphBitmap g;
    g.advance = missingGlyphAdvance(px);
    const int w = std::max(3, static_cast<int>(std::round(px * 0.5f)));
    const int h = std::max(4, static_cast<int>(std::round(ascentPx * 0.72f)));
    const int stroke = std::max(1, static_cast<int>(std::round(px / 14.f)));
    g.width = w;
    g.height = h;
    g.xOffset = static_cast<int>(std::round((g.advance - static_cast<float>(w)) / 2));
    g.yOffset = -h;
    g.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < stroke || y < stroke || x >= w - stroke || y >= h - stroke)
                g.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 255;
    return g;
}

#if defined(VOLLARY_TEXT_SHAPING)

struct ShapingFace {
    hb_font_t* hb = nullptr;
};

bool shapingAvailable() { return true; }

ShapingFace* makeShapingFace(const unsigned char* data, size_t size) {
    auto* f = new ShapingFace;
    // The blob refers to `data` without copying it, so the bytes must outlive the shaping face.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    f->hb = hb_font_create(face);
    const unsigned upem = hb_face_get_upem(face);
    // With the scale set to the em size, HarfBuzz reports positions in font units. shapeStretch
    // multiplies them by px / unitsPerEm, so the value passed there must match this face's em.
    hb_font_set_scale(f->hb, static_cast<int>(upem), static_cast<int>(upem));
    hb_font_make_immutable(f->hb);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return f;
}

void freeShapingFace(ShapingFace* face) {
    if (!face) return;
    hb_font_destroy(face->hb);
    delete face;
}

namespace {

// Marks, joiners and variation selectors stay with the character before them.
bool followsItsBase(char32_t c) {
    // U+1F3FB to U+1F3FF are the emoji skin tone modifiers; like the joiners, they are not marks
    // by general category, so the switch below would miss them.
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF))
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// A non-zero `face` must come from faceFor, which returns a fallback only when its `hb` is set.
hb_font_t* fontOf(const ShapingFace& own, int face) {
    return face == 0 ? own.hb : fallbacks().faces[face - 1].hb;
}

// The face that draws a character: the font's own, else the first fallback that has it; none that
// has it leaves it to the font's own, whose missing glyph becomes the box.
int faceFor(const ShapingFace& own, char32_t c) {
    hb_codepoint_t g = 0;
    if (hb_font_get_nominal_glyph(own.hb, c, &g)) return 0;
    for (int face = 1; face <= kFallbackFaces; ++face) {
        const Fallback& f = fallbacks().faces[face - 1];
        if (f.hb && hb_font_get_nominal_glyph(f.hb, c, &g)) return face;
    }
    return 0;
}

// A half-open range of code point indexes into the stretch, shaped in one call with one font and
// one direction.
struct Run {
    size_t begin = 0, end = 0;
    int face = 0;
    FriBidiLevel level = 0;
};

}  // namespace

float shapeStretch(const ShapingFace& own, int unitsPerEm, std::u32string_view text, float px, float penX,
                   std::vector<PlacedGlyph>* out) {
    const size_t n = text.size();
    if (n == 0) return penX;
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    // Bidi levels, the paragraph direction taken from its first strong character.
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    fribidi_get_bidi_types(chars, static_cast<FriBidiStrIndex>(n), types.data());
    fribidi_get_bracket_types(chars, static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    // If the bidi algorithm fails, all levels become 0 and the text is laid out left to right in
    // its logical order.
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n),
                                             &direction, levels.data()))
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});

    // Runs of one level and one face, in logical order.
    std::vector<int> faces(n);
    // A mark takes its base's face even if another face has it too; otherwise the run would split
    // between them and the shaper could not place the mark on its base.
    for (size_t i = 0; i < n; ++i)
        faces[i] = i > 0 && followsItsBase(text[i]) ? faces[i - 1] : faceFor(own, text[i]);
    std::vector<Run> runs;
    for (size_t i = 0; i < n; ++i) {
        if (runs.empty() || runs.back().level != levels[i] || runs.back().face != faces[i])
            runs.push_back({i, i, faces[i], levels[i]});
        runs.back().end = i + 1;
    }
    // Visual order: from the highest level down to the lowest odd one, reverse every sequence of
    // runs at that level or higher.
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    FriBidiLevel highest = 0, lowestOdd = 255;
    for (const Run& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level % 2) lowestOdd = std::min(lowestOdd, r.level);
    }
    // Runs with levels 0, 1, 2, 1 start in order 0, 1, 2, 3. Level 2 reverses run 2 alone, then
    // level 1 reverses the last three, giving 0, 3, 2, 1. Only whole runs move here; HarfBuzz
    // itself puts the glyphs inside a right-to-left run in visual order.
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }

    hb_buffer_t* buf = hb_buffer_create();
    float pen = penX;
    for (size_t k : order) {
        const Run& r = runs[k];
        hb_buffer_clear_contents(buf);
        // The whole text is passed with the run's offset and length, so the shaper sees the
        // neighbouring characters and can join letters across a run's edge. Cluster values
        // therefore index the whole stretch, not the run.
        hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(n),
                            static_cast<unsigned>(r.begin), static_cast<int>(r.end - r.begin));
        // Set before the guess below, which fills in only unset properties: script and language
        // are guessed, while the direction stays the one the bidi level demands.
        hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buf);
        hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES));
        hb_font_t* font = fontOf(own, r.face);
        hb_shape(font, buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        const float s = px / static_cast<float>(r.face == 0 ? unitsPerEm : fallbackUnitsPerEm(r.face));
        for (unsigned g = 0; g < count; ++g) {
            // Glyph 0 is the font's "not defined" glyph; its own shape and advance are replaced by
            // the box's.
            const bool missing = info[g].codepoint == 0;
            if (out) {
                PlacedGlyph p;
                p.codepoint = text[std::min<size_t>(info[g].cluster, n - 1)];
                p.x = pen + static_cast<float>(pos[g].x_offset) * s;
                // HarfBuzz offsets grow upwards and PlacedGlyph::y downwards, hence the sign: 300
                // units at 1000 per em and 20 px give -6.
                p.y = -static_cast<float>(pos[g].y_offset) * s;
                // Glyph 5 of face 1 becomes 0x01000005.
                p.key = missing ? kMissingGlyph : (static_cast<uint32_t>(r.face) << kFaceShift) | info[g].codepoint;
                out->push_back(p);
            }
            // The pen moves whether or not `out` is given, so a measuring call returns the same
            // width as a layout call.
            pen += missing ? missingGlyphAdvance(px) : static_cast<float>(pos[g].x_advance) * s;
        }
    }
    hb_buffer_destroy(buf);
    return pen;
}

#else  // no shaper in this build: characters one by one, the box for what the face lacks

// An empty type and do-nothing functions keep the same interface here; shapeStretch adds no glyphs
// and returns the pen unmoved.
struct ShapingFace {};
bool shapingAvailable() { return false; }
ShapingFace* makeShapingFace(const unsigned char*, size_t) { return nullptr; }
void freeShapingFace(ShapingFace*) {}
float shapeStretch(const ShapingFace&, int, std::u32string_view, float, float penX, std::vector<PlacedGlyph>*) {
    return penX;
}

#endif

}  // namespace vollary::text_detail
