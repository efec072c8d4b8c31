/*
 * Checks where controls end up, by giving the layout a skin with round margins and paddings and
 * comparing the recorded rectangles with sums worked out by hand. Sizes that depend on text are
 * measured with the regular font, mostly through two small helpers. The interface code runs twice
 * in a frame, so sizes collected in the first pass place the controls in the second. The last
 * tests make the two passes disagree and check that the result still holds together.
 */
#include <gtest/gtest.h>

#include "tests/engine/gui/gui_test_util.h"

namespace vollary {
namespace {

using test::GuiHarness;

// Height of one line rounded up to a whole pixel. A thousandth is taken off first so that float
// noise does not add a pixel: 24.0004 gives 24, while 24.3 gives 25.
float lineH(int px) { return std::ceil(Font::get(FontFace::Regular).lineHeight(static_cast<float>(px)) - 1e-3f); }
// Width of one line, rounded the same way as in lineH. It covers the text alone, so callers add
// the padding.
float textW(const char* s, int px) {
    return std::ceil(Font::get(FontFace::Regular).measureLine(s, static_cast<float>(px)) - 1e-3f);
}

TEST(GuiLayout, WindowRectIsTheOneGivenAndContentsStackInsideItsPadding) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    GuiRect returned;
    h.frame([&] {
        h.gui.setSkin(skin);
        returned = h.gui.window(0, {100, 200, 400, 600}, [&](int) {
            h.gui.label("Game Over");
            h.gui.label("Best Score: 0");
        });
    });
    EXPECT_EQ(returned, (GuiRect{100, 200, 400, 600}));
    const auto& win = h.control("window");
    EXPECT_EQ(win.rect, (GuiRect{100, 200, 400, 600}));
    ASSERT_TRUE(win.window.has_value());
    EXPECT_EQ(*win.window, 0);
    const auto& a = h.control("label", 0);
    const auto& b = h.control("label", 1);
    const float lh = lineH(20) + 4;  // text + padding
    // Window padding 10 plus the label's margin 4; labels stretch to the window's width.
    EXPECT_EQ(a.rect, (GuiRect{114, 214, 400 - 20 - 8, lh}));
    // Facing margins of 4 and 4 collapse to 4.
    EXPECT_EQ(b.rect, (GuiRect{114, 214 + lh + 4, 372, lh}));
}

TEST(GuiLayout, FacingMarginsTakeTheLarger) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    // A copy, so the other labels keep the skin's margin of 4.
    GuiStyle big = skin.label;
    // Sides come in the order left, right, top, bottom.
    big.margin = {0, 0, 30, 12};
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 500, 500}, [&](int) {
            h.gui.label("one");
            h.gui.label("two", big);
            h.gui.label("three");
        });
    });
    const auto& one = h.control("label", 0);
    const auto& two = h.control("label", 1);
    const auto& three = h.control("label", 2);
    EXPECT_EQ(two.rect.y, one.rect.bottom() + 30);
    EXPECT_EQ(three.rect.y, two.rect.bottom() + 12);
    EXPECT_EQ(two.rect.x, 10);  // no side margins
}

TEST(GuiLayout, HorizontalGroupPlacesLeftToRightAndFlexibleSpacePushesRight) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    // Buttons stretch in this skin otherwise. With that turned off, each keeps its text's width
    // and the spare room goes to the flexible space.
    skin.button.stretchWidth = false;
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 600, 400}, [&](int) {
            h.gui.beginHorizontal();
            h.gui.button("Options");
            h.gui.button("About");
            h.gui.flexibleSpace();
            h.gui.button("Exit");
            h.gui.endHorizontal();
        });
    });
    const auto& options = h.control("button", 0);
    const auto& about = h.control("button", 1);
    const auto& exit = h.control("button", 2);
    EXPECT_EQ(options.rect.x, 14);
    EXPECT_EQ(options.rect.w, textW("Options", 20) + 4);
    EXPECT_EQ(about.rect.x, options.rect.right() + 4);
    EXPECT_EQ(about.rect.y, options.rect.y);
    EXPECT_EQ(exit.rect.right(), 600 - 10 - 4);
    // The harness returns a blank record when nothing matches, so this shows that the space was
    // recorded at all.
    EXPECT_EQ(h.control("space").kind, "space");
}

TEST(GuiLayout, StretchingButtonsShareTheRowEqually) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 420, 400}, [&](int) {
            h.gui.beginHorizontal();
            h.gui.button("Options");
            h.gui.button("A");
            h.gui.endHorizontal();
        });
    });
    const auto& a = h.control("button", 0);
    const auto& b = h.control("button", 1);
    // 400 inner, minus 4 + 4 + 4 of margins, shared by the extra equally.
    EXPECT_EQ(a.rect.w + b.rect.w, 400 - 12);
    // Each button gets the same extra on top of its own text width, so the widths are not equal:
    // the longer caption stays wider by just the difference of the texts.
    EXPECT_EQ(a.rect.w - b.rect.w, textW("Options", 20) - textW("A", 20));
    EXPECT_EQ(b.rect.right(), 410 - 4);
}

TEST(GuiLayout, FixedSizesFromOptionsAndFromTheStyle) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    GuiStyle tall = skin.button;
    tall.fixedHeight = 135;
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 500, 800}, [&](int) {
            h.gui.box(Image::solid("Star", 10, 10, {1, 1, 1, 1}), GuiOptions::fixed(100, 50));
            h.gui.button("Back", tall);
            h.gui.label("x", GuiOptions::fixedWidth(77));
        });
    });
    EXPECT_EQ(h.control("box").rect.w, 100);
    EXPECT_EQ(h.control("box").rect.h, 50);
    EXPECT_EQ(h.control("box").text, "Star");
    EXPECT_EQ(h.control("button").rect.h, 135);
    EXPECT_EQ(h.control("button").rect.w, 500 - 20 - 8);  // still stretches in width
    EXPECT_EQ(h.control("button").fixedHeight, 135);
    // A fixed width switches off the stretching that would have made the label 472 wide.
    EXPECT_EQ(h.control("label").rect.w, 77);
}

TEST(GuiLayout, WordWrappedLabelGrowsInHeight) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    skin.label.wordWrap = true;
    const char* text = "ERROR RETRIEVING DATA Please try again later and then once more";
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 220, 800}, [&](int) { h.gui.label(text); });
    });
    const auto& l = h.control("label");
    // The text wraps inside the padding: 220 less 20 and 8 leaves a label 192 wide, and 188 for
    // the words.
    const auto lines = Font::get(FontFace::Regular).wrap(text, 20, l.rect.w - 4);
    ASSERT_GT(lines.size(), 2u);
    // Rounding is done once on the sum, not for each line: three lines of 23.4 make 70.2 and so
    // 71, where rounding each would give 72.
    EXPECT_EQ(l.rect.h, std::ceil(lines.size() * Font::get(FontFace::Regular).lineHeight(20) - 1e-3f) + 4);
    skin.label.wordWrap = false;
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 220, 800}, [&](int) { h.gui.label(text); });
    });
    EXPECT_EQ(h.control("label").rect.h, lineH(20) + 4);
}

TEST(GuiLayout, LineBreaksInLabelsMakeTallerLabels) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 600, 800}, [&](int) { h.gui.label("\nLevel completed\n"); });
    });
    // The leading and the trailing break each open an empty line, and both count, which makes
    // three.
    EXPECT_EQ(h.control("label").rect.h, std::ceil(3 * Font::get(FontFace::Regular).lineHeight(20) - 1e-3f) + 4);
}

TEST(GuiLayout, SpacesAndNestedGroups) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 600, 800}, [&](int) {
            h.gui.label("a");
            h.gui.space(100);
            h.gui.beginHorizontal();
            h.gui.box(Image::solid("Star", 100, 100, {1, 1, 1, 1}), GuiOptions::fixed(100, 100));
            h.gui.beginVertical();
            h.gui.label("title");
            h.gui.label("description");
            h.gui.endVertical();
            h.gui.endHorizontal();
        });
    });
    const auto& a = h.control("label", 0);
    const auto& sp = h.control("space");
    EXPECT_EQ(sp.rect.h, 100);
    // A space has no margin of its own, but the label's 4 still separates the two; the box's
    // margin does the same below.
    EXPECT_EQ(sp.rect.y, a.rect.bottom() + 4);
    const auto& box = h.control("box");
    EXPECT_EQ(box.rect.y, sp.rect.bottom() + 4);
    const auto& title = h.control("label", 1);
    const auto& desc = h.control("label", 2);
    EXPECT_EQ(title.rect.x, box.rect.right() + 4 + 4);  // box margin, then the label's own margin
    EXPECT_EQ(title.rect.y, box.rect.y);
    EXPECT_EQ(desc.rect.y, title.rect.bottom() + 4);
    EXPECT_EQ(title.rect.right(), 600 - 10 - 4);
}

TEST(GuiLayout, ToggleWithFixedBoxKeepsItsCaptionBesideIt) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    // As the start menu sets it up for a 1080 px screen: side 128, font 108.
    skin.toggle.fontSize = 108;
    skin.toggle.fixedWidth = skin.toggle.fixedHeight = 128;
    skin.toggle.padding = {134, 0, 10, 0};
    skin.toggle.margin = {0, 0, 10, 0};
    skin.toggle.border = {128, 0, 128, 0};
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {54, 192, 972, 1536}, [&](int) { h.gui.toggle(true, "Play music and sounds"); });
    });
    const auto& t = h.control("toggle");
    // Window 54 plus padding 10 gives 64; 192 plus padding 10 plus top margin 10 gives 212.
    EXPECT_EQ(t.rect, (GuiRect{64, 212, 128, 128}));
    EXPECT_EQ(t.value, true);
    // Stays false if the caption is not drawn at all. It should start at 64 + 134 = 198, to the
    // right of the box that ends at 192.
    bool textRight = false;
    for (const auto& c : h.gui.drawList().commands)
        if (c.kind == GuiDrawCommand::Kind::Text && c.text == "Play music and sounds") textRight = c.rect.x == 64 + 134;
    EXPECT_TRUE(textRight);
}

TEST(GuiLayout, ControlsOutsideWindowsStackOnTheScreen) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.label("free");
    });
    const auto& l = h.control("label");
    // No window means no padding, so only the label's margin of 4 counts.
    EXPECT_EQ(l.rect.x, 4);
    EXPECT_EQ(l.rect.y, 4);
    EXPECT_FALSE(l.window.has_value());
}

TEST(GuiLayout, ScrollViewTakesTheRoomLeftAndKeepsTheButtonBelowInTheWindow) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 400, 500}, [&](int) {
            h.gui.label("Ranking");
            h.gui.beginScrollView({0, 0});
            // Forty rows are much taller than the window, so without a limit on the view the
            // button would be pushed out at the bottom.
            for (int i = 0; i < 40; ++i) h.gui.label(std::to_string(i));
            h.gui.endScrollView();
            h.gui.button("Back");
        });
    });
    const auto& view = h.control("scrollview");
    const auto& back = h.control("button");
    EXPECT_EQ(back.rect.bottom(), 500 - 10 - 4);
    // The button sits at the foot of the window and the view ends just above it, so the view's
    // height is what the other two controls leave over.
    EXPECT_EQ(view.rect.bottom(), back.rect.y - 4);
    EXPECT_EQ(view.rect.y, h.control("label", 0).rect.bottom() + 4);
}

TEST(GuiLayout, WrappedTextInAScrollViewWrapsToTheViewInsteadOfWideningIt) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    skin.label.wordWrap = true;
    std::vector<std::string> cells{"1-1", "1-2", "1-3"};
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 300, 600}, [&](int) {
            h.gui.beginScrollView({0, 0});
            h.gui.selectionGrid(-1, cells, 3);
            h.gui.label("A long label that should wrap over a few lines inside the scroll view, word by word.");
            h.gui.endScrollView();
        });
    });
    const auto& view = h.control("scrollview");
    const auto& label = h.control("label");
    // If the label asked for its unwrapped width, the content would grow past the view and this
    // edge with it.
    EXPECT_EQ(label.rect.right(), view.rect.right() - 4);
    EXPECT_GT(label.rect.h, 3 * Font::get(FontFace::Regular).lineHeight(20));
    EXPECT_LE(h.control("grid").cells[2].rect.right(), view.rect.right());
}

TEST(GuiLayout, HorizontalRowGivesWrappedTextTheWidthLeft) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    skin.label.wordWrap = true;
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 400, 600}, [&](int) {
            h.gui.beginHorizontal();
            // An empty image still takes up its fixed size.
            h.gui.box(ImageHandle{}, GuiOptions::fixed(100, 100));
            h.gui.beginVertical();
            h.gui.label("Pass ten tubes in a single flight without touching anything at all");
            h.gui.endVertical();
            h.gui.endHorizontal();
        });
    });
    const auto& label = h.control("label");
    EXPECT_EQ(label.rect.right(), 400 - 10 - 4);
    // Window padding, the box with its margins and then the label's own margin come first: the
    // label starts at 122 and has 264 left to wrap in.
    EXPECT_EQ(label.rect.x, 10 + 4 + 100 + 4 + 4);
    EXPECT_GT(label.rect.h, 2 * Font::get(FontFace::Regular).lineHeight(20));
}

TEST(GuiLayout, AWindowLeftOutOfTheDrawPassDoesNotLendItsLayoutToTheNext) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    // True in the layout pass and false afterwards, so the first window is laid out but not drawn.
    bool layout = true;
    h.frame([&] {
        h.gui.setSkin(skin);
        if (layout) h.gui.window(0, {0, 0, 400, 300}, [&](int) { h.gui.button("Resume"); });
        h.gui.window(0, {0, 500, 400, 300}, [&](int) { h.gui.button("Try again"); });
        layout = false;
    });
    const auto& b = h.control("button");
    EXPECT_EQ(b.text, "Try again");
    // Taking over the first window's layout would put this button at 14 instead of 514.
    EXPECT_EQ(b.rect.y, 500 + 10 + 4);
}

TEST(GuiLayout, AStrayPassKeepsTheLastDrawListForOneFrameOnly) {
    GuiHarness h;
    int frame = 0;
    bool layout = true;
    const auto ui = [&] {
        h.gui.window(0, {0, 0, 400, 300}, [&](int) {
            // From frame 1 on the draw pass always differs from the layout pass.
            if (frame == 0 || layout) h.gui.button("Same");
            else h.gui.label("Different");
        });
        // Flipped at the end of each pass, and a frame has two, so it is true again at the start
        // of the next frame.
        layout = !layout;
    };
    const auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& c : h.gui.drawList().commands)
            if (c.kind == GuiDrawCommand::Kind::Text) out.push_back(c.text);
        return out;
    };
    h.frame(ui);
    EXPECT_EQ(texts(), std::vector<std::string>{"Same"});
    frame = 1;
    h.frame(ui);
    EXPECT_EQ(texts(), std::vector<std::string>{"Same"});  // held over the stray pass
    // The records already follow the stray pass while the draw list still shows the older picture.
    EXPECT_EQ(h.control("label").text, "Different");
    h.frame(ui);
    // Holding for longer would freeze the picture for as long as the passes disagree.
    EXPECT_EQ(texts(), std::vector<std::string>{});  // not held twice running
}

TEST(GuiLayout, CallsThatChangeBetweenThePassesAreStillObservedWhereTheyStand) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    // False in the layout pass and true in the draw pass, where the label is gone and the first
    // button has another caption.
    bool second = false;
    h.frame([&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 400, 500}, [&](int) {
            if (!second) h.gui.label("layout only");
            h.gui.button(second ? "draw" : "other");
            h.gui.beginHorizontal();
            h.gui.button("more");
            h.gui.endHorizontal();
        });
        second = !second;
    });
    // As a click that switches screens in the draw pass would leave it: the dump shows the new
    // controls where a layout of them puts them.
    ASSERT_EQ(h.gui.controls().size(), 3u);
    const auto& draw = h.control("button", 0);
    const auto& more = h.control("button", 1);
    EXPECT_EQ(draw.text, "draw");
    EXPECT_EQ(draw.rect.x, 14);
    EXPECT_EQ(draw.rect.y, 14);
    // At 14 and 372 wide, the button stands as the first control of the window: the label from the
    // layout pass leaves no gap above it.
    EXPECT_EQ(draw.rect.w, 400 - 28);
    EXPECT_EQ(more.rect.y, draw.rect.bottom() + 4 + 4);  // the row sits below the margin, the button inside the row
    EXPECT_EQ(h.gui.findControl("more", "button", 0), more.rect.center());
    // The next frame is laid out from its own layout pass again.
    const GuiRect drawRect = draw.rect;
    const auto ui = [&] {
        h.gui.setSkin(skin);
        h.gui.window(0, {0, 0, 400, 500}, [&](int) {
            h.gui.button("draw");
            h.gui.beginHorizontal();
            h.gui.button("more");
            h.gui.endHorizontal();
        });
    };
    h.frame(ui);
    EXPECT_EQ(h.control("button", 0).rect, drawRect);
}

}  // namespace
}  // namespace vollary
