#pragma once
// Text beyond the plain Latin range: the faces that stand in for glyphs the built-in face lacks
// (CJK, symbols and emoji), and, where the build has them (the desktop), shaping by HarfBuzz and
// right-to-left ordering by FriBidi. Only font.cpp uses this.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/text/font.h"

struct stbtt_fontinfo;

namespace vollary::text_detail {

// A glyph key: the face in the top byte (0 the font's own, 1 the CJK face, 2 the symbols face),
// the glyph index below; kMissingGlyph is the box drawn for a character no face has.
inline constexpr uint32_t kFaceShift = 24;
inline constexpr uint32_t kMissingGlyph = 0xFF000000u;
inline constexpr int kFallbackFaces = 2;

// The fallback faces built into this build (none in the browser), by face number 1 and 2.
const stbtt_fontinfo* fallbackFace(int face);
int fallbackUnitsPerEm(int face);
// The advance of a character that the font's own face lacks, from the first fallback face that
// has it, else the missing box's.
float fallbackAdvance(char32_t cp, float px);

// Whether this build shapes text (HarfBuzz and FriBidi are compiled in).
bool shapingAvailable();

// The font's own face as the shaper sees it, made once per Font.
struct ShapingFace;
ShapingFace* makeShapingFace(const unsigned char* data, size_t size);
void freeShapingFace(ShapingFace* face);

// Shapes one stretch of a line (no line breaks, no tabs): fallback faces chosen per character,
// runs ordered by the bidi algorithm and placed left to right from `penX`. Appends the glyphs to
// `out` (when given) and returns the pen after the stretch.
float shapeStretch(const ShapingFace& face, int unitsPerEm, std::u32string_view text, float px, float penX,
                   std::vector<PlacedGlyph>* out);

// A clean box for a character no face has: its outline, about as wide as a capital letter.
GlyphBitmap missingGlyphBox(float px, float ascentPx);
float missingGlyphAdvance(float px);

}  // namespace vollary::text_detail
