// Other players' names as the window draws them: a nickname in Chinese, in Arabic and in emoji on the
// nickname screen, checked region by region against a reference layout made by the shaping library
// itself (HarfBuzz on the same font files): where each glyph's ink must fall, and where not.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"
#include "tests/support/picture.h"
#include "tests/support/reference_font.h"

using namespace vollary::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct Span {
    float from, to;
};

// The ink of the name across the line, glyph by glyph from the shaper, touching spans merged.
std::vector<Span> referenceInk(const char* fontFile, const std::string& utf8, bool rtl, float px) {
    const ReferenceFont ref(fontFile);
    hb_font_t* font = ref.font();
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, utf8.data(), static_cast<int>(utf8.size()), 0, -1);
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    const float s = ref.scale(px);
    std::vector<Span> spans;
    float pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        hb_glyph_extents_t e{};
        if (hb_font_get_glyph_extents(font, info[i].codepoint, &e) && e.width != 0) {
            const float a = pen + static_cast<float>(pos[i].x_offset + e.x_bearing) * s;
            const float b = a + static_cast<float>(e.width) * s;
            if (!spans.empty() && a <= spans.back().to + 1.f) spans.back().to = std::max(spans.back().to, b);
            else spans.push_back({a, b});
        }
        pen += static_cast<float>(pos[i].x_advance) * s;
    }
    hb_buffer_destroy(buf);
    return spans;
}

// Columns of the text field holding the caption's light ink, as spans.
std::vector<Span> drawnInk(const Picture& pic, const json& field) {
    const int x0 = field["rect"][0].get<int>() + 8, x1 = x0 + field["rect"][2].get<int>() - 16;
    const int y0 = field["rect"][1].get<int>() + 6, y1 = y0 + field["rect"][3].get<int>() - 12;
    std::vector<Span> spans;
    bool in = false;
    for (int x = x0; x < x1; ++x) {
        bool ink = false;
        for (int y = y0; y < y1 && !ink; ++y) {
            const unsigned char* p = pic.at(x, y);
            ink = p[0] > 140 && p[1] > 140 && p[2] > 140;
        }
        if (ink && !in) spans.push_back({static_cast<float>(x), static_cast<float>(x + 1)});
        else if (ink) spans.back().to = static_cast<float>(x + 1);
        in = ink;
    }
    return spans;
}

}  // namespace

TEST(WindowNames, NicknamesInChineseArabicAndEmojiAreDrawnWithTheirScriptsGlyphs) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    struct Case {
        const char* what;
        std::string nick;
        const char* font;
        bool rtl;
    };
    const Case cases[] = {
        {"Chinese: three characters apart", "王小明", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", false},
        {"Arabic: joined into one stroke", "سلام", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", true},
        {"emoji", "🐦🐧", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const json script = json::array(
            {{{"frame", 0}, {"settings", {{"nick", c.nick}}}},
             {{"frame", 1},
              {"set", {{"object", "StartMenu"}, {"component", "StartMenuGuiManager"}, {"field", "menu"}, {"value", "Change my nick"}}}}});
        std::ofstream(dir.path() / "s.json") << script.dump();
        const fs::path png = dir.path() / "shot.png", dump = dir.path() / "dump.json";
        const int status = runUnderXvfb("'" + gameBinary() + "' --quiet --screen 1280x720 --frames 5 --data-dir '" +
                                            (dir.path() / "d").string() + "' --script '" + (dir.path() / "s.json").string() +
                                            "' --screenshot '" + png.string() + "' --dump '" + dump.string() + "'",
                                        (dir.path() / "err").string());
        ASSERT_EQ(status, 0) << readFile(dir.path() / "err");
        const json d = json::parse(readFile(dump));
        json field;
        for (const auto& g : d["snapshots"].back()["gui"])
            if (g["kind"] == "textfield") field = g;
        ASSERT_TRUE(field.is_object());
        ASSERT_EQ(field["value"], c.nick);
        const auto want = referenceInk(c.font, c.nick, c.rtl, field["style"]["fontSize"].get<float>());
        const auto got = drawnInk(loadPicture(png), field);
        ASSERT_FALSE(got.empty());
        // Both layouts, for a failure to show.
        std::string spansText = "drawn:";
        for (const Span& g : got) spansText += " " + std::to_string(g.from - got.front().from) + "-" + std::to_string(g.to - got.front().from);
        spansText += " reference:";
        for (const Span& w : want) spansText += " " + std::to_string(w.from - want.front().from) + "-" + std::to_string(w.to - want.front().from);
        SCOPED_TRACE(spansText);
        // From where the ink begins: every glyph box of the reference is inked from its left edge to
        // its right, and no ink stands outside the boxes (a joined word is one box, isolated letters
        // would leave gaps; a missing glyph's box or a wrong face would not line up).
        const float origin = got.front().from - want.front().from;
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("glyph box " + std::to_string(i));
            float lo = 1e9f, hi = -1e9f;
            for (const Span& g : got)
                if (g.to - origin > want[i].from - 2 && g.from - origin < want[i].to + 2) {
                    lo = std::min(lo, g.from - origin);
                    hi = std::max(hi, g.to - origin);
                }
            ASSERT_LT(lo, hi) << "no ink in it";
            EXPECT_NEAR(lo, want[i].from, 3.f);
            EXPECT_NEAR(hi, want[i].to, 3.f);
        }
        for (const Span& g : got) {
            bool inside = false;
            for (const Span& w : want) inside = inside || (g.to - origin > w.from - 2 && g.from - origin < w.to + 2);
            EXPECT_TRUE(inside) << "ink at " << g.from - origin << " outside every glyph";
        }
    }
}
