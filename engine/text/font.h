#pragma once
// Fonts, glyph metrics and text layout, shared by the GUI, the overlays and the renderer.
//
// Two faces are built into the program (no font files are read at run time), so a headless run and
// a windowed run measure every string to the same pixel:
//
//   const Font& f = Font::get(FontFace::Bold);
//   float w = f.measureLine("Try again", 98);          // width in pixels of one line
//   TextSize s = f.measure("\nLevel completed\n", 98); // three lines
//   auto lines = f.wrap(longText, 40, 600);           // lines no wider than 600 px
//   GlyphBitmap g = f.rasterize(U'A', 98);             // coverage bitmap for the renderer
//
// Sizes are in pixels: a font size of N maps the font's em square to N pixels. The line height is
// the face's ascent - descent + line gap at that size. A tab advances to the next stop of four
// space widths from the start of the line. Line breaks are "\n" ("\r" is ignored).
//
// Any script: text beyond the Latin letters (from U+0300 on) is shaped by HarfBuzz and ordered by
// FriBidi (Arabic joined and right to left, marks placed, a right-to-left name among left-to-right
// text), and characters the face lacks come from built-in fallback faces for CJK and for symbols and
// emoji. A character no face has is drawn as a clean box, never as "\uFFFD". The browser build has
// neither shaper nor fallback faces: it draws characters one by one, and the box for what DejaVu
// lacks. Plain Latin text takes the faster path of advances and kerning pairs, as before.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

enum class FontFace { Regular, Bold };

struct TextSize {
    float width = 0;   // widest line
    float height = 0;  // lines x line height
    int lines = 0;
};

// One line of laid-out text: bytes [begin, end) of the source string, without the line break.
struct TextLine {
    size_t begin = 0, end = 0;
    float width = 0;
};

// A glyph's coverage (0..255, one byte a pixel, rows top-down) at a pixel size. Place its top-left
// corner at (penX + xOffset, baselineY + yOffset) in y-down screen pixels.
struct GlyphBitmap {
    int width = 0, height = 0;
    int xOffset = 0, yOffset = 0;
    float advance = 0;
    std::vector<uint8_t> pixels;
};

// One glyph placed by Font::layoutLine: pen position relative to the line's left end, on its baseline
// (y down from it: marks raised by the shaper stand above). `key` names the glyph for rasterizeGlyph:
// which face draws it and which of its glyphs (the shaper may join or split characters, so a glyph is
// not always one character); `codepoint` is the character it stands for (the first of its cluster).
struct PlacedGlyph {
    char32_t codepoint = 0;
    float x = 0;
    float y = 0;
    uint32_t key = 0;
};

class Font {
public:
    // The built-in faces, loaded on first use and kept for the whole process.
    static const Font& get(FontFace face);

    FontFace face() const { return face_; }
    float ascent(float px) const;      // above the baseline, positive
    float descent(float px) const;     // below the baseline, negative
    float lineHeight(float px) const;  // distance between two baselines
    float advance(char32_t cp, float px) const;
    float kerning(char32_t a, char32_t b, float px) const;

    // Width of one line (line breaks are treated as if the text ended there).
    float measureLine(std::string_view utf8, float px) const;
    // Size of the text with its explicit line breaks; an empty text is one empty line.
    TextSize measure(std::string_view utf8, float px) const;
    // Breaks at "\n" and, when maxWidth > 0, between words so no line is wider than maxWidth;
    // a single word wider than maxWidth is broken between characters.
    std::vector<TextLine> wrap(std::string_view utf8, float px, float maxWidth) const;
    TextSize measureWrapped(std::string_view utf8, float px, float maxWidth) const;
    // Pen positions of the glyphs of one line (tabs and control characters produce no glyph).
    std::vector<PlacedGlyph> layoutLine(std::string_view utf8, float px) const;

    GlyphBitmap rasterize(char32_t cp, float px) const;
    // The glyph a layout placed (PlacedGlyph::key), in whichever face draws it.
    GlyphBitmap rasterizeGlyph(uint32_t key, float px) const;
    // Whether this build shapes text (the desktop does, the browser does not).
    static bool shapesText();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

private:
    Font(FontFace face, const unsigned char* data, size_t size);
    float scale(float px) const;
    float tabStop(float x, float px) const;
    // A line through the shaper: its width, and its glyphs into `out` when given.
    float shapedLine(std::string_view utf8, float px, std::vector<PlacedGlyph>* out) const;
    struct Impl;
    FontFace face_;
    Impl* impl_;
};

// UTF-8 helpers. Malformed bytes decode as U+FFFD, one per byte.
std::u32string decodeUtf8(std::string_view utf8);
std::string encodeUtf8(std::u32string_view text);
// Number of code points.
size_t utf8Length(std::string_view utf8);
// Decodes one code point at `pos` and advances it.
char32_t nextCodepoint(std::string_view utf8, size_t& pos);

}  // namespace vollary
