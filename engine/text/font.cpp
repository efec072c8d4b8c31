/*
 * Turns UTF-8 text into measured, wrapped and placed glyphs, and glyphs into bitmaps, for two
 * built-in faces. Text is decoded one code point at a time; its advances and kerning come from
 * per-face tables in font units, which are scaled by the pixel size only when a result is
 * returned. Lines with characters that need a shaper take a separate path when the build has one,
 * while the rest are summed pair by pair. Layout, measuring and wrapping repeat the same sums, so
 * a change to how one of them moves the pen has to be made in the others. The tables are filled in
 * the constructor or, beyond ASCII, under a lock on first use.
 */
#include "engine/text/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "engine/text/text_shaping.h"

namespace vollary {
namespace fonts {
extern const unsigned char kDejaVuSans[];
extern const size_t kDejaVuSansSize;
extern const unsigned char kDejaVuSansBold[];
extern const size_t kDejaVuSansBoldSize;
}  // namespace fonts

// ---- UTF-8 ------------------------------------------------------------------------------------

char32_t nextCodepoint(std::string_view s, size_t& pos) {
    // The cast matters where char is signed: a lead byte such as 0xE2 would otherwise be negative
    // and fail the range tests. The caller must pass pos < s.size(), as the first byte is read
    // unchecked.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(pos);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        // A stray continuation byte or an invalid lead byte. Each malformed case here moves on by
        // a single byte, so decoding picks up again at the next valid lead byte and callers' loops
        // always make progress.
        ++pos;
        return 0xFFFD;
    }
    // The sequence would run past the end. "E2 82" at the end of a text gives two U+FFFD: one for
    // the cut-off lead byte, one for the continuation byte left alone after it.
    if (pos + static_cast<size_t>(extra) >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits. For E2 82 AC: 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the number of continuation bytes. C0 80 decodes to 0, below the 0x80 that
    // two bytes must reach, so it is refused.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string out;
    size_t pos = 0;
    while (pos < utf8.size()) out.push_back(nextCodepoint(utf8, pos));
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        // Values UTF-8 cannot carry are written as U+FFFD, so the output is well-formed for any
        // input.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Counts what decodeUtf8 would return, including one U+FFFD for each malformed byte skipped.
size_t utf8Length(std::string_view utf8) {
    size_t n = 0, pos = 0;
    while (pos < utf8.size()) {
        nextCodepoint(utf8, pos);
        ++n;
    }
    return n;
}

// ---- Font -------------------------------------------------------------------------------------

struct Font::Impl {
    // stb_truetype keeps a pointer into the font data instead of copying it, so the data must
    // outlive the Font.
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0, unitsPerEm = 2048;
    // Glyph index and advance (font units) by code point; filled on first use under a lock so the
    // fonts can be measured from any thread.
    mutable std::mutex mutex;
    mutable std::unordered_map<char32_t, std::pair<int, int>> glyphs;
    // Printable ASCII is looked up without the lock: advances and kerning pairs made up front.
    static constexpr int kAscii = 128;
    int asciiGlyph[kAscii] = {};
    int asciiAdvance[kAscii] = {};
    // Row is the left character, column the right: the pair 'A' (65), 'V' (86) is at 65 * 128 + 86
    // = 8406.
    std::vector<int16_t> asciiKern;  // kAscii * kAscii
    text_detail::ShapingFace* shaping = nullptr;  // null where the build has no shaper

    void fillAscii() {
        for (int c = 0; c < kAscii; ++c) {
            asciiGlyph[c] = stbtt_FindGlyphIndex(&info, c);
            int adv = 0, lsb = 0;
            stbtt_GetGlyphHMetrics(&info, asciiGlyph[c], &adv, &lsb);
            asciiAdvance[c] = adv;
        }
        // Pairs with a control character keep the zero set here; just 32 to 126 are asked of the
        // font.
        asciiKern.assign(kAscii * kAscii, 0);
        for (int a = 32; a < kAscii - 1; ++a)
            for (int b = 32; b < kAscii - 1; ++b)
                asciiKern[static_cast<size_t>(a * kAscii + b)] =
                    static_cast<int16_t>(stbtt_GetGlyphKernAdvance(&info, asciiGlyph[a], asciiGlyph[b]));
    }

    int advanceUnits(char32_t cp) const { return cp < kAscii ? asciiAdvance[cp] : glyph(cp).second; }
    // A pair with one character outside ASCII asks the font on every call; only the glyph indices
    // come from the cache.
    int kernUnits(char32_t a, char32_t b) const {
        if (a < kAscii && b < kAscii) return asciiKern[static_cast<size_t>(a * kAscii + b)];
        return stbtt_GetGlyphKernAdvance(&info, glyph(a).first, glyph(b).first);
    }

    std::pair<int, int> glyph(char32_t cp) const {
        if (cp < kAscii) return {asciiGlyph[cp], asciiAdvance[cp]};
        // The lock is held through the fallback lookup below and is not recursive, so nothing
        // called from here may come back to glyph() on this font for a non-ASCII character. The
        // pair is returned by value, so callers use it without the lock.
        std::lock_guard lock(mutex);
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        int adv = 0, lsb = 0;
        // A character this face lacks measures as a fallback face (or the missing box) draws it.
        if (index == 0)
            adv = static_cast<int>(std::lround(text_detail::fallbackAdvance(cp, static_cast<float>(unitsPerEm))));
        else stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
        return glyphs.emplace(cp, std::pair{index, adv}).first->second;
    }
};

Font::Font(FontFace face, const unsigned char* data, size_t size) : face_(face), impl_(new Impl) {
    // Has to come first: the metrics and tables below are all read through the info it fills.
    if (!stbtt_InitFont(&impl_->info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        throw std::runtime_error("built-in font cannot be read");
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
    // The scale for a 1 px em is 1 / unitsPerEm, so its inverse gives the units back; rounding
    // removes the float error.
    impl_->unitsPerEm = static_cast<int>(std::lround(1.0f / stbtt_ScaleForMappingEmToPixels(&impl_->info, 1.0f)));
    impl_->fillAscii();
    impl_->shaping = text_detail::makeShapingFace(data, size);
}

Font::~Font() {
    text_detail::freeShapingFace(impl_->shaping);
    delete impl_;
}

bool Font::shapesText() { return text_detail::shapingAvailable(); }

const Font& Font::get(FontFace face) {
    // Both faces are built on the first call, whichever is asked for. The language makes this
    // initialization thread-safe, and the references stay valid until the program exits.
    static const Font regular(FontFace::Regular, fonts::kDejaVuSans, fonts::kDejaVuSansSize);
    static const Font bold(FontFace::Bold, fonts::kDejaVuSansBold, fonts::kDejaVuSansBoldSize);
    return face == FontFace::Bold ? bold : regular;
}

// px is the size of the em, not of the line: at 2048 units per em and 16 px, an advance of 1024
// units is 8 px.
float Font::scale(float px) const { return px / static_cast<float>(impl_->unitsPerEm); }
float Font::ascent(float px) const { return static_cast<float>(impl_->ascent) * scale(px); }
float Font::descent(float px) const { return static_cast<float>(impl_->descent) * scale(px); }
float Font::lineHeight(float px) const {
    // The descent is negative below the baseline, so subtracting it adds its depth.
    return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * scale(px);
}
float Font::advance(char32_t cp, float px) const { return static_cast<float>(impl_->advanceUnits(cp)) * scale(px); }
float Font::kerning(char32_t a, char32_t b, float px) const {
    return static_cast<float>(impl_->kernUnits(a, b)) * scale(px);
}

float Font::tabStop(float x, float px) const {
    // Stops stand four spaces apart, measured from the start of the line.
    const float stop = 4 * advance(U' ', px);
    if (stop <= 0) return x;
    // Always moves to a later stop. With stops every 20 px, x = 0 goes to 20 and x = 20 to 40; the
    // small term makes an x that rounding left just short of 20 count as 20.
    return (std::floor(x / stop + 1e-4f) + 1) * stop;
}

namespace {
// Tab and newline count as control characters too, so callers must handle them before this test.
bool isControl(char32_t c) { return c < 0x20 || c == 0x7F; }
}  // namespace

namespace {
// Text with characters from U+0300 on (their UTF-8 lead bytes are 0xCC and up) goes to the shaper.
bool needsShaping(std::string_view utf8) {
    // Continuation bytes end at 0xBF and cannot trigger this, so undecoded bytes are enough: "é"
    // (C3 A9) stays on the simple path.
    return std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xCC; });
}
}  // namespace

// Callers must have checked that impl_->shaping is set. A null out only measures.
float Font::shapedLine(std::string_view utf8, float px, std::vector<PlacedGlyph>* out) const {
    // Tabs split the line into stretches, each shaped and ordered on its own from its tab stop.
    std::u32string stretch;
    float x = 0;
    size_t pos = 0;
    auto flush = [&] {
        x = text_detail::shapeStretch(*impl_->shaping, impl_->unitsPerEm, stretch, px, x, out);
        stretch.clear();
    };
    while (pos < utf8.size()) {
        const char32_t c = nextCodepoint(utf8, pos);
        if (c == U'\n') break;
        if (c == U'\t') {
            // The stretch before the tab must be placed first, because the next stop depends on
            // where it ends.
            flush();
            x = tabStop(x, px);
            continue;
        }
        if (!isControl(c)) stretch.push_back(c);
    }
    flush();
    return x;
}

std::vector<PlacedGlyph> Font::layoutLine(std::string_view utf8, float px) const {
    std::vector<PlacedGlyph> out;
    if (impl_->shaping && needsShaping(utf8)) {
        shapedLine(utf8, px, &out);
        return out;
    }
    float x = 0;
    char32_t prev = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = nextCodepoint(utf8, pos);
        if (c == U'\n') break;
        if (c == U'\t') {
            x = tabStop(x, px);
            // No kerning across a tab.
            prev = 0;
            continue;
        }
        // prev is left alone, so the characters on either side of a control character still kern
        // with each other.
        if (isControl(c)) continue;
        if (prev) x += kerning(prev, c, px);
        const int index = c < Impl::kAscii ? impl_->asciiGlyph[c] : impl_->glyph(c).first;
        // A glyph of this face has face number 0, so its key is the plain index. Index 0 means the
        // face lacks the character and is replaced by the marker that draws the box.
        out.push_back({c, x, 0.f, index == 0 ? text_detail::kMissingGlyph : static_cast<uint32_t>(index)});
        x += advance(c, px);
        prev = c;
    }
    return out;
}

namespace {
// Advances the pen over one code point: tabs jump to the next stop, control characters take no room.
struct Pen {
    float x = 0;
    // 0 at the start of the line and after a tab: nothing to kern against.
    char32_t prev = 0;
};
}  // namespace

float Font::measureLine(std::string_view utf8, float px) const {
    if (impl_->shaping && needsShaping(utf8)) return shapedLine(utf8, px, nullptr);
    Pen pen;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = nextCodepoint(utf8, pos);
        if (c == U'\n') break;
        if (c == U'\t') {
            pen.x = tabStop(pen.x, px);
            pen.prev = 0;
            continue;
        }
        if (isControl(c)) continue;
        if (pen.prev) pen.x += kerning(pen.prev, c, px);
        // Kerning, then advance, as in layoutLine: float sums depend on their order, and the width
        // should equal layoutLine's final pen position.
        pen.x += advance(c, px);
        pen.prev = c;
    }
    return pen.x;
}

// A width limit of 0 turns wrapping off, leaving only the breaks at '\n'.
TextSize Font::measure(std::string_view utf8, float px) const { return measureWrapped(utf8, px, 0); }

TextSize Font::measureWrapped(std::string_view utf8, float px, float maxWidth) const {
    TextSize s;
    for (const auto& line : wrap(utf8, px, maxWidth)) s.width = std::max(s.width, line.width);
    // Never 0: wrap gives an empty text one empty line, so it still has the height of a line.
    s.lines = static_cast<int>(wrap(utf8, px, maxWidth).size());
    s.height = static_cast<float>(s.lines) * lineHeight(px);
    return s;
}

// Lines are byte ranges into utf8, not copies. A text ending in '\n' gets a last, empty line.
std::vector<TextLine> Font::wrap(std::string_view utf8, float px, float maxWidth) const {
    std::vector<TextLine> lines;
    size_t start = 0;
    while (true) {
        size_t nl = utf8.find('\n', start);
        const size_t end = nl == std::string_view::npos ? utf8.size() : nl;
        std::string_view para = utf8.substr(start, end - start);
        if (maxWidth <= 0 || measureLine(para, px) <= maxWidth) {
            lines.push_back({start, end, measureLine(para, px)});
        } else {
            // Greedy: take words while they fit; a line starts with at least one character.
            size_t lineBegin = 0;
            while (lineBegin < para.size()) {
                size_t pos = lineBegin, lastBreak = std::string_view::npos, lastFit = lineBegin;
                float x = 0;
                char32_t prev = 0;
                while (pos < para.size()) {
                    size_t next = pos;
                    const char32_t c = nextCodepoint(para, next);
                    float nx = x;
                    char32_t nprev = c;
                    if (c == U'\t') {
                        nx = tabStop(x, px);
                        nprev = 0;
                    } else if (isControl(c)) nprev = prev;
                    else {
                        // The same sums in the same order as measureLine.
                        if (prev) nx += kerning(prev, c, px);
                        nx += advance(c, px);
                    }
                    // The second condition lets the first character through even when it is wider
                    // than the limit; without it the line would stay empty and the outer loop
                    // would never end.
                    if (nx > maxWidth && pos > lineBegin) break;
                    if (para[pos] == ' ') lastBreak = pos;
                    x = nx;
                    prev = nprev;
                    pos = next;
                    lastFit = pos;
                }
                size_t lineEnd, nextBegin;
                if (pos >= para.size()) {
                    lineEnd = nextBegin = para.size();
                } else if (lastBreak != std::string_view::npos && lastBreak > lineBegin) {
                    // With letters 10 wide, spaces 5 and a limit of 30, "aa bb" overflows at the
                    // first 'b' (35) and breaks at the space: bytes 0-2 and 3-5. The run of spaces
                    // at the break belongs to neither line.
                    lineEnd = lastBreak;
                    nextBegin = lastBreak;
                    while (nextBegin < para.size() && para[nextBegin] == ' ') ++nextBegin;
                } else {
                    // No space to break at, so the line is cut after the last character that fit:
                    // "aaaa" at 10 a letter and a limit of 25 becomes "aa" and "aa".
                    lineEnd = nextBegin = lastFit;
                }
                std::string_view text = para.substr(lineBegin, lineEnd - lineBegin);
                while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
                // Offsets in the paragraph are shifted by start to refer to the whole text. The
                // width is measured again because trailing spaces were trimmed and because shaped
                // text has a width of its own.
                lines.push_back({start + lineBegin, start + lineBegin + text.size(), measureLine(text, px)});
                lineBegin = nextBegin;
            }
            if (para.empty()) lines.push_back({start, start, 0});
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    // "\r" before a line break is not part of the line.
    for (auto& l : lines)
        if (l.end > l.begin && utf8[l.end - 1] == '\r') l.end--;
    // Dropping the '\r' leaves the widths correct, since control characters take no room.
    return lines;
}

GlyphBitmap Font::rasterizeGlyph(uint32_t key, float px) const {
    // Tested before the key is split, as this value is a marker and not a face with an index.
    if (key == text_detail::kMissingGlyph) return text_detail::missingGlyphBox(px, ascent(px));
    // The high bits hold the face, 0 for this font and others for the fallbacks; the low
    // kFaceShift bits hold the glyph index in that face.
    const int face = static_cast<int>(key >> text_detail::kFaceShift);
    const int index = static_cast<int>(key & ((1u << text_detail::kFaceShift) - 1));
    const stbtt_fontinfo* info = face == 0 ? &impl_->info : text_detail::fallbackFace(face);
    if (!info) return text_detail::missingGlyphBox(px, ascent(px));
    // Each face is scaled by its own units per em, so fallback glyphs come out at the same em
    // size.
    const float s = px / static_cast<float>(face == 0 ? impl_->unitsPerEm : text_detail::fallbackUnitsPerEm(face));
    GlyphBitmap g;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * s;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(info, index, s, s, &x0, &y0, &x1, &y1);
    // A blank glyph such as the space has an empty box: it gets no pixels but keeps its advance.
    g.width = std::max(0, x1 - x0);
    g.height = std::max(0, y1 - y0);
    g.xOffset = x0;
    g.yOffset = y0;
    if (g.width > 0 && g.height > 0) {
        g.pixels.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
        // The stride equals the width, so rows are packed without padding, one coverage byte per
        // pixel.
        stbtt_MakeGlyphBitmap(info, g.pixels.data(), g.width, g.height, g.width, s, s, index);
    }
    return g;
}

GlyphBitmap Font::rasterize(char32_t cp, float px) const {
    const int index = impl_->glyph(cp).first;
    // U+FFFD is drawn from this face even at index 0 and never searched for in the fallbacks.
    if (index != 0 || cp == 0xFFFD) return rasterizeGlyph(static_cast<uint32_t>(index), px);
    // What the face lacks: the first fallback face that has it, else the box.
    for (int face = 1; face <= text_detail::kFallbackFaces; ++face)
        if (const stbtt_fontinfo* info = text_detail::fallbackFace(face))
            if (const int fi = stbtt_FindGlyphIndex(info, static_cast<int>(cp)); fi != 0)
                return rasterizeGlyph((static_cast<uint32_t>(face) << text_detail::kFaceShift) | static_cast<uint32_t>(fi),
                                      px);
    return text_detail::missingGlyphBox(px, ascent(px));
}

}  // namespace vollary
