/*
 * Draws small interfaces through the harness and checks what can be read back afterwards: the JSON
 * dump, the lookup of controls by caption, the skins and the list of draw commands. Apart from the
 * skin test, which works on a bare Gui, each test runs a frame before it reads anything, because
 * records and commands come out of the draw pass.
 */
#include <gtest/gtest.h>

#include "tests/engine/gui/gui_test_util.h"

namespace vollary {
namespace {

using test::GuiHarness;

TEST(GuiDump, ControlsAreListedInDrawingOrderWithTheirStyle) {
    GuiHarness h;
    GuiSkin& skin = h.gui.skin("InGameMenuSkin");
    // The numbers differ in every field, so a swapped side or a padding reported as a margin would
    // show up.
    skin.button.fontSize = 98;
    skin.button.padding = {1, 2, 3, 4};
    skin.button.margin = {5, 6, 7, 8};
    skin.button.border = {9, 10, 11, 12};
    skin.button.alignment = Alignment::MiddleCenter;
    skin.button.normal.textColor = {0.25f, 0.5f, 0.75f, 1};
    std::vector<std::string> cells{"1-1", "1-2"};
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {108, 106, 864, 960}, [&](int) {
            h.gui.label("Game Over");
            h.gui.button("Try again");
            h.gui.toggle(true, "Sound");
            h.gui.textField("Wren", 15);
            h.gui.selectionGrid(1, cells, 3);
            h.gui.space(10);
        });
    });
    const auto d = h.gui.dump();
    // One window and its six controls. The grid counts once, with its cells nested inside its
    // record, and the plain space is listed too.
    ASSERT_EQ(d.size(), 7u);
    std::vector<std::string> kinds;
    for (const auto& c : d) kinds.push_back(c["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"window", "label", "button", "toggle", "textfield", "grid", "space"}));
    EXPECT_EQ(d[0]["rect"], nlohmann::ordered_json::parse("[108.0, 106.0, 864.0, 960.0]"));
    const auto& b = d[2];
    // ordered_json keeps keys in insertion order, so this pins the order of the fields as well as
    // their names.
    std::vector<std::string> keys;
    for (const auto& [k, v] : b.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "text", "rect", "window", "style", "value"}));
    EXPECT_EQ(b["text"], "Try again");
    EXPECT_EQ(b["window"], 0);
    // A button has no value to report, yet the key stays in the record as null.
    EXPECT_TRUE(b["value"].is_null());
    const auto& s = b["style"];
    std::vector<std::string> styleKeys;
    for (const auto& [k, v] : s.items()) styleKeys.push_back(k);
    EXPECT_EQ(styleKeys, (std::vector<std::string>{"fontSize", "fixedWidth", "fixedHeight", "padding", "margin",
                                                   "border", "alignment", "textColor"}));
    EXPECT_EQ(s["fontSize"], 98);
    EXPECT_EQ(s["padding"], nlohmann::ordered_json::parse("[1, 2, 3, 4]"));
    EXPECT_EQ(s["margin"], nlohmann::ordered_json::parse("[5, 6, 7, 8]"));
    EXPECT_EQ(s["border"], nlohmann::ordered_json::parse("[9, 10, 11, 12]"));
    EXPECT_EQ(s["alignment"], "middle-center");
    // These fractions are exact in binary, so they come through float and JSON unchanged and can
    // be compared for equality.
    EXPECT_EQ(s["textColor"], nlohmann::ordered_json::parse("[0.25, 0.5, 0.75, 1.0]"));
    EXPECT_EQ(d[3]["value"], true);
    EXPECT_EQ(d[4]["value"], "Wren");
    EXPECT_EQ(d[4]["text"], "Wren");
    EXPECT_EQ(d[5]["selected"], 1);
    ASSERT_EQ(d[5]["cells"].size(), 2u);
    EXPECT_EQ(d[5]["cells"][1]["text"], "1-2");
    EXPECT_EQ(d[5]["cells"][1]["rect"].size(), 4u);
    EXPECT_EQ(d[1]["style"]["alignment"], "upper-left");
}

TEST(GuiDump, TheStyleIsTheOneAtDrawTime) {
    GuiHarness h;
    GuiSkin& skin = h.gui.skin("Achievements");
    h.frame([&] {
        h.gui.setSkin(skin);
        // The same skin object is altered between two calls in one pass. A record that merely
        // pointed at the skin would give both labels the restored alignment.
        const Alignment saved = skin.label.alignment;
        skin.label.alignment = Alignment::MiddleLeft;
        h.gui.label("First Flight");
        skin.label.alignment = saved;
        h.gui.label("after");
    });
    EXPECT_EQ(h.control("label", 0).alignment, Alignment::MiddleLeft);
    EXPECT_EQ(h.control("label", 1).alignment, Alignment::UpperLeft);
}

TEST(GuiDump, LatestDrawPassOnly) {
    GuiHarness h;
    bool pause = true;
    // The lambda reads pause by reference, so clearing it makes the next frame draw nothing, and
    // the old window and button must vanish from the dump.
    const auto ui = [&] {
        if (pause) h.gui.window(0, {0, 0, 500, 500}, [&](int) { h.gui.button("Resume"); });
    };
    h.frame(ui);
    EXPECT_EQ(h.gui.dump().size(), 2u);
    pause = false;
    h.frame(ui);
    EXPECT_EQ(h.gui.dump().size(), 0u);
    EXPECT_FALSE(h.gui.findControl("Resume", "", 0));
}

// The same caption appears five times. An empty kind matches all of them, numbered in drawing
// order, while a named kind counts only its own. A grid's cell is found under the kind grid and
// yields the cell's rectangle, and a text field is found by its content.
TEST(GuiFind, ByCaptionKindAndNth) {
    GuiHarness h;
    std::vector<std::string> cells{"Back", "1-2"};
    h.frame([&] {
        h.gui.window(0, {0, 0, 500, 800}, [&](int) {
            h.gui.label("Back");
            h.gui.button("Back");
            h.gui.selectionGrid(-1, cells, 2);
            h.gui.button("Back");
            h.gui.textField("Back", 10);
        });
    });
    const auto rectOf = [&](const char* kind, int nth) { return h.control(kind, nth).rect; };
    struct Case {
        const char* kind;
        int nth;
        std::optional<GuiRect> expected;
    };
    const GuiRect cell0 = h.control("grid").cells[0].rect;
    const Case cases[] = {
        {"", 0, rectOf("label", 0)},
        {"", 1, rectOf("button", 0)},
        {"", 2, cell0},
        {"", 3, rectOf("button", 1)},
        {"", 4, rectOf("textfield", 0)},
        {"", 5, std::nullopt},
        {"button", 0, rectOf("button", 0)},
        {"button", 1, rectOf("button", 1)},
        {"button", 2, std::nullopt},
        {"grid", 0, cell0},
        {"textfield", 0, rectOf("textfield", 0)},
        {"toggle", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.nth));
        const auto found = h.gui.findControl("Back", c.kind, c.nth);
        // Both sides must agree on presence before either is dereferenced; the test ends here if
        // they do not.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(*found, c.expected->center());
        }
    }
    // The match is case-sensitive.
    EXPECT_FALSE(h.gui.findControl("back", "", 0));
}

TEST(GuiSkins, SkinsLiveOnAndSizesHold) {
    Gui gui;
    GuiSkin& a = gui.skin("InGameMenuTitleSkin");
    a.label.fontSize = 98;
    EXPECT_TRUE(gui.hasSkin("InGameMenuTitleSkin"));
    EXPECT_FALSE(gui.hasSkin("Other"));
    // Asking for the same name again must give the same object, since callers keep references and
    // edit the skin through them.
    EXPECT_EQ(&gui.skin("InGameMenuTitleSkin"), &a);
    EXPECT_EQ(gui.skin("InGameMenuTitleSkin").label.fontSize, 98);
    EXPECT_EQ(a.name, "InGameMenuTitleSkin");
    gui.setSkin(a);
    EXPECT_EQ(&gui.currentSkin(), &a);
    // A null skin selects the default one.
    gui.setSkin(nullptr);
    EXPECT_EQ(&gui.currentSkin(), &gui.defaultSkin());
    GuiStyle& custom = a.style("me");
    custom.normal.textColor = {1, 0, 0, 1};
    EXPECT_EQ(a.findStyle("me"), &custom);
    EXPECT_EQ(a.findStyle("none"), nullptr);
}

TEST(GuiDrawList, BackgroundsAndTextRunsInOrder) {
    GuiHarness h;
    h.frame([&] { h.gui.window(0, {10, 20, 300, 300}, [&](int) { h.gui.button("Go"); }); });
    const auto& cmds = h.gui.drawList().commands;
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].kind, GuiDrawCommand::Kind::Image);  // window background
    EXPECT_EQ(cmds[0].rect, (GuiRect{10, 20, 300, 300}));
    EXPECT_EQ(cmds[1].kind, GuiDrawCommand::Kind::Image);  // button background
    EXPECT_EQ(cmds[2].kind, GuiDrawCommand::Kind::Text);
    EXPECT_EQ(cmds[2].text, "Go");
    EXPECT_EQ(cmds[2].fontSize, Gui::kDefaultFontSize);
    // Text is clipped to the window it was drawn in.
    EXPECT_EQ(cmds[2].clip, (GuiRect{10, 20, 300, 300}));
    // Centred in the button.
    const GuiRect b = h.control("button").rect;
    EXPECT_NEAR(cmds[2].rect.x + cmds[2].rect.w / 2, b.x + b.w / 2, 1.0);
    EXPECT_GT(cmds[2].baseline, cmds[2].rect.y);
    EXPECT_EQ(h.gui.drawList().screenWidth, 1080);
}

}  // namespace
}  // namespace vollary
