// Driving the GUI without a pointer: the focus, its ring, moving it by keys and by a controller,
// and activating the focused control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/gui/gui_test_util.h"

namespace vollary {
namespace {

using test::GuiHarness;

// A window laid out as:    Start Game
//                          [Options] [About]
//                          [x] Sound
//                          grid 1-1 1-2 1-3 / 1-4 1-5 1-6
//                          text field
struct Screen {
    GuiHarness h;
    // Captions of pressed buttons in order, so a test sees both a missing press and a doubled one.
    std::vector<std::string> clicks;
    bool sound = true;
    // No cell is chosen at -1; cells count from 0 along the rows, so 1 is "1-2" and 3 is "1-4".
    int level = -1;
    std::string nick = "Wren";
    bool showWindow = true;

    Screen() { h.gui.setSkin(h.plainSkin()); }
    // The lambda describes the whole screen again for each pass of a frame, and the toggle, grid
    // and text field hand back their new value, which must be stored for the next call. A press
    // has to be reported in a single pass, or clicks would gain two entries.
    void frame(float dt = 1.f / 60.f) {
        test::runGuiFrame(h.gui, h.input, h.width, h.height, [&] {
            // With the window hidden the frame still runs, so the GUI notices that the window has
            // gone.
            if (!showWindow) return;
            h.gui.window(0, {40, 40, 1000, 1800}, [&](int) {
                if (h.gui.button("Start Game")) clicks.push_back("Start Game");
                h.gui.beginHorizontal();
                if (h.gui.button("Options")) clicks.push_back("Options");
                if (h.gui.button("About")) clicks.push_back("About");
                h.gui.endHorizontal();
                sound = h.gui.toggle(sound, "Sound");
                level = h.gui.selectionGrid(level, {"1-1", "1-2", "1-3", "1-4", "1-5", "1-6"}, 3);
                nick = h.gui.textField(nick, 15);
            });
        }, dt);
    }
    // Frames long enough for the screen to settle.
    void settle() {
        // Twenty frames at 1/60 s is a third of a second.
        for (int i = 0; i < 20; ++i) frame();
    }
    // Press and release get a frame each, so the GUI sees the key go up and the next tap counts as
    // a new press.
    void tap(Key k) {
        h.input.pressKey(k);
        frame();
        h.input.releaseKey(k);
        frame();
    }
    void pad(PadButton b) {
        h.input.pressPad(b);
        frame();
        h.input.releasePad(b);
        frame();
    }
    // The text field has no caption of its own and reports its text, so its focus reads "Wren" and
    // changes as the player types.
    std::string focus() const { return h.gui.focusedCaption().value_or("<none>"); }
};

TEST(GuiFocus, TheFirstKeyShowsTheFocusOnTheFirstControlAndTheNextMoveIt) {
    Screen s;
    s.settle();
    EXPECT_EQ(s.focus(), "<none>") << "no ring for a player who has not touched a key";
    s.tap(Key::Tab);
    EXPECT_EQ(s.focus(), "Start Game");
    // Tab walks the drawing order and wraps; Shift+Tab walks back.
    const char* order[] = {"Options", "About", "Sound", "1-1", "1-2", "1-3", "1-4", "1-5", "1-6", "Wren", "Start Game"};
    // The screen has 11 focusable controls, counting six grid cells, so 11 tabs lead from "Start
    // Game" back to itself.
    for (const char* next : order) {
        s.tap(Key::Tab);
        EXPECT_EQ(s.focus(), next);
    }
    s.h.input.pressKey(Key::Shift);
    s.tap(Key::Tab);
    s.h.input.releaseKey(Key::Shift);
    EXPECT_EQ(s.focus(), "Wren");
}

TEST(GuiFocus, ArrowsDpadAndStickMoveToTheNearestControlThatWay) {
    // When pad is set it is used and key is ignored; those rows carry Key::Count as a filler.
    struct Step {
        const char* how;
        Key key;
        std::optional<PadButton> pad;
        const char* to;
    };
    const Step steps[] = {
        {"down", Key::Down, {}, "Options"},       {"right", Key::Right, {}, "About"},
        {"right at the row's end", Key::Right, {}, "About"},
        {"down from the right", Key::Down, {}, "Sound"},
        {"d-pad down", Key::Count, PadButton::DpadDown, "1-1"},
        {"d-pad right", Key::Count, PadButton::DpadRight, "1-2"},
        {"down a grid row", Key::Down, {}, "1-5"},
        {"left", Key::Left, {}, "1-4"},
        {"up a grid row", Key::Up, {}, "1-1"},
        {"up", Key::Up, {}, "Sound"},
        {"up", Key::Up, {}, "Options"},
        {"up", Key::Up, {}, "Start Game"},
        {"up at the top wraps", Key::Up, {}, "Wren"},
    };
    Screen s;
    s.settle();
    // With no focus showing, the first key reveals it on the first control instead of moving it,
    // so the table starts from "Start Game".
    s.tap(Key::Down);  // shows the focus
    ASSERT_EQ(s.focus(), "Start Game");
    for (const Step& st : steps) {
        SCOPED_TRACE(st.how);
        if (st.pad) s.pad(*st.pad);
        else s.tap(st.key);
        EXPECT_EQ(s.focus(), st.to);
    }
    // The stick pushed down and let go is one move.
    s.h.input.movePadAxis(PadAxis::LeftY, 0.9f);
    // Two frames with the stick held show that it does not repeat at once: the first wraps from
    // the text field to "Start Game", and a second move would have ended on "Options".
    s.frame();
    s.frame();
    s.h.input.movePadAxis(PadAxis::LeftY, 0.f);
    s.frame();
    EXPECT_EQ(s.focus(), "Start Game") << "wrapped down from the text field";
}

TEST(GuiFocus, ReturnSpaceAndAActivateOnceTheScreenHasSettled) {
    Screen s;
    s.settle();
    s.tap(Key::Tab);
    s.tap(Key::Return);
    EXPECT_EQ(s.clicks, std::vector<std::string>{"Start Game"});
    s.tap(Key::Tab);
    s.tap(Key::Space);
    s.tap(Key::Tab);
    s.pad(PadButton::A);
    EXPECT_EQ(s.clicks, (std::vector<std::string>{"Start Game", "Options", "About"}));
    s.tap(Key::Tab);
    s.tap(Key::Return);
    EXPECT_FALSE(s.sound) << "a toggle flips";
    for (int i = 0; i < 3; ++i) s.tap(Key::Right);  // still on the toggle's row: stays
    // Down from the toggle lands on "1-1" and Right on "1-2", which is index 1.
    s.tap(Key::Down);
    s.tap(Key::Right);
    s.tap(Key::Space);
    EXPECT_EQ(s.level, 1) << "a grid cell is chosen";
    // A window that has just opened is not pressed by a key that is already coming down.
    s.showWindow = false;
    // One frame without the window makes its return count as a newly opened screen. Return then
    // goes down in the very frame it reappears, and the click count must stay at 3.
    s.frame();
    s.showWindow = true;
    s.h.input.pressKey(Key::Return);
    s.frame();
    s.h.input.releaseKey(Key::Return);
    s.frame();
    EXPECT_EQ(s.focus(), "Start Game") << "a new screen focuses its first control";
    EXPECT_EQ(s.clicks.size(), 3u);
    s.settle();
    // The same key works once the screen has settled, so the press above was held back by timing
    // and not by a lost focus.
    s.tap(Key::Return);
    EXPECT_EQ(s.clicks.size(), 4u);
}

TEST(GuiFocus, ThePointerHidesTheFocusAndItsRing) {
    Screen s;
    s.settle();
    s.tap(Key::Tab);
    // Counts the plain rectangles in the focus colour, those drawn without an image; the ring is
    // made of four.
    auto ringParts = [&] {
        int n = 0;
        for (const auto& c : s.h.gui.drawList().commands)
            if (c.kind == GuiDrawCommand::Kind::Image && !c.image && c.colour == Gui::kFocusColour) ++n;
        return n;
    };
    EXPECT_EQ(ringParts(), 4);
    // This refers to the record of the first button, "Start Game". It is read before the next
    // frame runs, and the record is looked up afresh after the mouse frames.
    const auto& rec = s.h.control("button");
    EXPECT_TRUE(rec.focused);
    EXPECT_EQ(controlToJson(rec).value("focused", false), true);
    // The point (5, 5) lies outside the window, which starts at (40, 40), so the click hides the
    // focus without pressing a control.
    s.h.input.mouseDown({5, 5});
    s.frame();
    s.h.input.mouseUp({5, 5});
    s.frame();
    EXPECT_EQ(s.focus(), "<none>");
    EXPECT_EQ(ringParts(), 0);
    EXPECT_FALSE(controlToJson(s.h.control("button")).contains("focused"));
    s.tap(Key::Return);  // the first key only shows the focus again
    EXPECT_EQ(s.focus(), "Start Game");
    EXPECT_TRUE(s.clicks.empty());
}

TEST(GuiFocus, AFocusedTextFieldTakesTheTextAndReturnMovesOn) {
    Screen s;
    s.settle();
    s.tap(Key::Tab);
    s.h.input.pressKey(Key::Shift);
    s.tap(Key::Tab);
    s.h.input.releaseKey(Key::Shift);
    ASSERT_EQ(s.focus(), "Wren");
    // Space also activates buttons, so key and text arrive together, as from a real keyboard: the
    // field must take the text and nothing may be clicked.
    s.h.input.pressKey(Key::Space);
    s.h.input.type(" Jay");
    s.frame();
    s.h.input.releaseKey(Key::Space);
    s.frame();
    EXPECT_EQ(s.nick, "Wren Jay");
    EXPECT_TRUE(s.clicks.empty());
    s.tap(Key::Left);
    EXPECT_EQ(s.focus(), "Wren Jay") << "left and right are the caret's";
    // Return leaves the field for the next control, wrapping to "Start Game", and must not press
    // that button with the same key.
    s.tap(Key::Return);
    EXPECT_EQ(s.focus(), "Start Game");
    s.h.input.type("x");
    s.frame();
    EXPECT_EQ(s.nick, "Wren Jay") << "a field the focus left takes no more text";
}

TEST(GuiFocus, AControlFocusedOutOfAScrollViewIsScrolledIntoView) {
    GuiHarness h;
    h.gui.setSkin(h.plainSkin());
    glm::vec2 scroll{0.f};
    auto frame = [&] {
        h.frame([&] {
            h.gui.window(0, {0, 0, 400, 300}, [&](int) {
                scroll = h.gui.beginScrollView(scroll);
                for (int i = 0; i < 20; ++i) h.gui.button("Row " + std::to_string(i));
                h.gui.endScrollView();
            });
        });
    };
    // Controls have to be laid out over some frames before a key can find them.
    for (int i = 0; i < 3; ++i) frame();
    h.input.pressKey(Key::Tab);
    frame();
    h.input.releaseKey(Key::Tab);
    // Tab has put the focus on "Row 0", so 19 moves down reach "Row 19", which starts out below
    // the visible part.
    for (int i = 0; i < 19; ++i) {
        h.input.pressKey(Key::Down);
        frame();
        h.input.releaseKey(Key::Down);
        frame();
    }
    ASSERT_EQ(h.gui.focusedCaption(), "Row 19");
    const GuiRect row = *h.gui.findControlRect("Row 19", "button", 0);
    const GuiRect view = h.control("scrollview").rect;
    EXPECT_GT(scroll.y, 0.f);
    // Both edges are checked, because scrolling too far would push the row out at the top; half a
    // unit allows for rounding.
    EXPECT_LE(row.bottom(), view.bottom() + 0.5f);
    EXPECT_GE(row.y, view.y - 0.5f);
}

}  // namespace
}  // namespace vollary
