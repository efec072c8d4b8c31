/*
 * Drives the GUI with simulated mouse, touch, wheel, key and typed input and checks how buttons,
 * toggles, text fields, grids and scroll views respond. The screens hold the caller's side of an
 * immediate-mode interface: a control returns its new value, which the screen stores and hands
 * back on the next call. A test queues input on the harness, runs a frame so that the controls see
 * it, then reads the stored value or the recorded controls. A frame has to run before the first
 * lookup, because positions come from controls that were already laid out.
 */
#include <gtest/gtest.h>

#include "tests/engine/gui/gui_test_util.h"

namespace vollary {
namespace {

using test::GuiHarness;

// A window with one button; counts clicks seen in each pass.
struct ButtonScreen {
    GuiHarness h;
    // Counted apart because the callback runs in both passes: a click reported in each would run
    // the caller's action twice.
    int drawClicks = 0, layoutClicks = 0;
    void frame() {
        h.frame([&] {
            h.gui.window(0, {100, 100, 400, 400}, [&](int) {
                // The conditional yields the counter itself, so the increment lands on whichever
                // pass is running.
                if (h.gui.button("Try again")) (h.gui.isLayoutPass() ? layoutClicks : drawClicks)++;
                h.gui.button("Back to main menu");
            });
        });
    }
    // The lookup result is dereferenced unchecked, so a frame showing this caption must have run
    // first.
    glm::vec2 at(const char* caption) { return *h.gui.findControl(caption, "button", 0); }
};

TEST(GuiButton, PressAndReleaseOverItClicksInTheDrawPassOfTheReleaseFrame) {
    ButtonScreen s;
    // A frame without input, run only so that the buttons have positions to look up.
    s.frame();
    const glm::vec2 p = s.at("Try again");
    s.h.input.mouseDown(p);
    s.frame();
    EXPECT_EQ(s.drawClicks, 0);
    s.h.input.mouseUp(p);
    s.frame();
    EXPECT_EQ(s.drawClicks, 1);
    EXPECT_EQ(s.layoutClicks, 0);
    // No new input here: the click belongs to the release frame alone and must not repeat.
    s.frame();
    EXPECT_EQ(s.drawClicks, 1);
}

TEST(GuiButton, DownAndUpInOneFrameIsAClick) {
    ButtonScreen s;
    s.frame();
    // Both events are queued before a single frame, so the button never sees a frame in which the
    // mouse is merely held.
    s.h.input.mouseDown(s.at("Try again"));
    s.h.input.mouseUp(s.at("Try again"));
    s.frame();
    EXPECT_EQ(s.drawClicks, 1);
}

TEST(GuiButton, ReleaseElsewhereOrPressElsewhereIsNoClick) {
    ButtonScreen s;
    s.frame();
    // A click needs both ends on the same button. The three cases share one screen, so each also
    // starts from whatever the case before it left behind.
    s.h.input.mouseDown(s.at("Try again"));
    s.frame();
    s.h.input.mouseUp(s.at("Back to main menu"));
    s.frame();
    EXPECT_EQ(s.drawClicks, 0);
    // Pressed on the other button, released over this one.
    s.h.input.mouseDown(s.at("Back to main menu"));
    s.frame();
    s.h.input.mouseUp(s.at("Try again"));
    s.frame();
    EXPECT_EQ(s.drawClicks, 0);
    // Pressed outside every control.
    s.h.input.mouseDown({5, 5});
    s.frame();
    s.h.input.mouseUp(s.at("Try again"));
    s.frame();
    EXPECT_EQ(s.drawClicks, 0);
}

TEST(GuiButton, TouchesClickToo) {
    ButtonScreen s;
    s.frame();
    const glm::vec2 p = s.at("Try again");
    s.h.input.touch(1, TouchPhase::Began, p);
    s.frame();
    s.frame();  // stationary
    EXPECT_EQ(s.drawClicks, 0);
    s.h.input.touch(1, TouchPhase::Ended, p);
    // The finger was down for two frames without a click; only the Ended phase brings one.
    s.frame();
    EXPECT_EQ(s.drawClicks, 1);
    // A cancelled touch is no click.
    s.h.input.touch(2, TouchPhase::Began, p);
    s.frame();
    s.h.input.touch(2, TouchPhase::Cancelled, p);
    s.frame();
    // Still the one click from the first touch.
    EXPECT_EQ(s.drawClicks, 1);
}

TEST(GuiButton, HoverAndActiveStatesChangeTheTextColour) {
    ButtonScreen s;
    GuiSkin& skin = s.h.gui.defaultSkin();
    // A separate colour for each state lets the recorded text colour tell which state the button
    // was drawn in.
    skin.button.normal.textColor = {1, 0, 0, 1};
    skin.button.hover.textColor = {0, 1, 0, 1};
    skin.button.active.textColor = {0, 0, 1, 1};
    s.frame();
    EXPECT_EQ(s.h.control("button").textColor, glm::vec4(1, 0, 0, 1));
    // Moving without pressing gives the hover state. The control read back is the first button,
    // the one under the pointer.
    s.h.input.mouseMove(s.at("Try again"));
    s.frame();
    EXPECT_EQ(s.h.control("button").textColor, glm::vec4(0, 1, 0, 1));
    s.h.input.mouseDown(s.at("Try again"));
    s.frame();
    // The pointer is still over the button, so active has to win over hover.
    EXPECT_EQ(s.h.control("button").textColor, glm::vec4(0, 0, 1, 1));
}

TEST(GuiToggle, ClickFlipsTheValue) {
    GuiHarness h;
    bool sound = true;
    const auto ui = [&] {
        // The callback runs in more than one pass per frame and stores the result each time. A
        // flip returned in two passes would cancel itself: true, false, true.
        h.gui.window(0, {0, 0, 500, 500}, [&](int) { sound = h.gui.toggle(sound, "Play music and sounds"); });
    };
    h.frame(ui);
    EXPECT_EQ(h.control("toggle").value, true);
    const glm::vec2 p = *h.gui.findControl("Play music and sounds", "toggle", 0);
    h.input.mouseDown(p);
    h.frame(ui);
    // The press alone leaves the value as it was.
    EXPECT_TRUE(sound);
    h.input.mouseUp(p);
    h.frame(ui);
    EXPECT_FALSE(sound);
    // The record made in the release frame already holds the new value, not the one passed in at
    // its start.
    EXPECT_EQ(h.control("toggle").value, false);
    h.input.mouseDown(p);
    h.input.mouseUp(p);
    h.frame(ui);
    EXPECT_TRUE(sound);
}

TEST(GuiToggle, TickedToggleUsesTheOnStates) {
    GuiHarness h;
    GuiSkin& skin = h.gui.defaultSkin();
    skin.toggle.normal.textColor = {1, 0, 0, 1};
    skin.toggle.onNormal.textColor = {0, 1, 0, 1};
    // No pointer input takes part, so the value passed in is the only thing that can pick between
    // the two colours.
    h.frame([&] {
        h.gui.toggle(true, "on");
        h.gui.toggle(false, "off");
    });
    EXPECT_EQ(h.control("toggle", 0).textColor, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(h.control("toggle", 1).textColor, glm::vec4(1, 0, 0, 1));
}

struct NickScreen {
    GuiHarness h;
    std::string nick = "Player";
    int maxLength = 15;
    void frame() {
        h.frame([&] {
            h.gui.window(0, {0, 0, 800, 800}, [&](int) {
                // The field's result replaces the text it was given, so an edit survives only
                // because it is stored here.
                nick = h.gui.textField(nick, maxLength);
                // Gives the tests a place to click that is not the field.
                h.gui.button("OK");
            });
        });
    }
    // Takes two frames, one for the press and one for the release. The position is passed by
    // value, so it stays the same for both.
    void click(glm::vec2 p) {
        h.input.mouseDown(p);
        frame();
        h.input.mouseUp(p);
        frame();
    }
};

TEST(GuiTextField, ClickFocusesThenTypingAppendsAndBackspaceDeletes) {
    NickScreen s;
    s.frame();
    s.h.input.type("Wren");  // not focused yet: ignored
    s.frame();
    EXPECT_EQ(s.nick, "Player");
    // A text field is looked up by its current text, so the caption here has to match `nick`.
    s.click(*s.h.gui.findControl("Player", "textfield", 0));
    EXPECT_TRUE(s.h.gui.hasTextFocus());
    s.h.input.type("Wren");
    s.frame();
    EXPECT_EQ(s.nick, "PlayerWren");
    EXPECT_EQ(s.h.control("textfield").text, "PlayerWren");
    EXPECT_EQ(s.h.control("textfield").value, "PlayerWren");
    s.h.input.pressKey(Key::Backspace);
    s.frame();
    // Checked only after the release frame as well: one press takes off one character,
    // "PlayerWren" to "PlayerWre".
    s.h.input.releaseKey(Key::Backspace);
    s.frame();
    EXPECT_EQ(s.nick, "PlayerWre");
    s.h.input.type("\b\b\xc3\xb1");  // backspaces typed as characters, then a two-byte letter
    s.frame();
    // The two backspaces take "PlayerWre" to "PlayerW" before the letter is added, so characters
    // apply in the order typed.
    EXPECT_EQ(s.nick, "PlayerW\xc3\xb1");
}

TEST(GuiTextField, MaximumLengthInCharacters) {
    NickScreen s;
    s.nick = "";
    s.maxLength = 5;
    s.frame();
    s.click(*s.h.gui.findControl("", "textfield", 0));
    // The literal is split because a hex escape takes in every hex digit after it: joined up, the
    // "def" would become part of \xb1.
    s.h.input.type(
        "abc\xc3\xb1"
        "defgh");
    s.frame();
    // Five characters but six bytes: a, b, c, the two-byte letter and d. The limit counts
    // characters, and the rest of the typed text is dropped.
    EXPECT_EQ(s.nick,
              "abc\xc3\xb1"
              "d");
    // At the limit, new characters are ignored; they don't push out old ones.
    s.h.input.type("x");
    s.frame();
    EXPECT_EQ(s.nick,
              "abc\xc3\xb1"
              "d");
}

TEST(GuiTextField, ClickElsewhereTakesTheFocusAway) {
    NickScreen s;
    s.frame();
    s.click(*s.h.gui.findControl("Player", "textfield", 0));
    s.click(*s.h.gui.findControl("OK", "button", 0));
    EXPECT_FALSE(s.h.gui.hasTextFocus());
    s.h.input.type("zz");
    s.frame();
    EXPECT_EQ(s.nick, "Player");
}

TEST(GuiTextField, AFrameWithoutTheFieldTakesTheFocusAway) {
    NickScreen s;
    s.frame();
    s.click(*s.h.gui.findControl("Player", "textfield", 0));
    EXPECT_TRUE(s.h.gui.hasTextFocus());
    // An empty frame: the field isn't called at all, which alone must end its focus.
    s.h.frame([] {});
    EXPECT_FALSE(s.h.gui.hasTextFocus());
    s.h.input.type("zz");
    // The field is back, but its focus isn't, so the typed text goes nowhere.
    s.frame();
    EXPECT_EQ(s.nick, "Player");
}

TEST(GuiTextField, EmptyTextIsEditedToo) {
    NickScreen s;
    s.nick = "";
    s.frame();
    // Without a height of its own, an empty field would leave nothing to click.
    EXPECT_GT(s.h.control("textfield").rect.h, 0);
    s.click(*s.h.gui.findControl("", "textfield", 0));
    s.h.input.type("W");
    s.frame();
    EXPECT_EQ(s.nick, "W");
}

struct LevelScreen {
    GuiHarness h;
    // -1 means that no cell is chosen.
    int selection = -1;
    glm::vec2 scroll{0, 0};
    std::vector<std::string> names;
    std::vector<bool> locked;
    LevelScreen() {
        // Captions count from 1 and cells from 0, so "1-5" is cell 4.
        for (int i = 1; i <= 9; ++i) names.push_back("1-" + std::to_string(i));
    }
    void frame() {
        h.frame([&] {
            h.gui.window(0, {0, 0, 600, 800}, [&](int) {
                scroll = h.gui.beginScrollView(scroll);
                // Three cells to a row. `locked` is empty unless a test fills it, and then no cell
                // is locked.
                selection = h.gui.selectionGrid(selection, names, 3, h.gui.currentSkin().button, {}, locked);
                h.gui.endScrollView();
                h.gui.button("Back");
            });
        });
    }
};

TEST(GuiGrid, CellsFillRowByRowAndAClickSelects) {
    LevelScreen s;
    s.frame();
    const auto& grid = s.h.control("grid");
    ASSERT_EQ(grid.cells.size(), 9u);
    EXPECT_EQ(grid.selected, -1);
    // Cells 0 and 1 share a row; cell 3 starts the next row, under cell 0.
    EXPECT_EQ(grid.cells[1].rect.y, grid.cells[0].rect.y);
    EXPECT_GT(grid.cells[1].rect.x, grid.cells[0].rect.x);
    EXPECT_EQ(grid.cells[3].rect.x, grid.cells[0].rect.x);
    EXPECT_GT(grid.cells[3].rect.y, grid.cells[0].rect.y);
    // Cells share the grid's width.
    EXPECT_NEAR(grid.cells[2].rect.right(), grid.rect.right(), 0.01);
    const glm::vec2 p = *s.h.gui.findControl("1-5", "grid", 0);
    EXPECT_EQ(p, grid.cells[4].rect.center());
    s.h.input.mouseDown(p);
    s.frame();
    // As with a button, pressing isn't enough; the choice comes with the release.
    EXPECT_EQ(s.selection, -1);
    s.h.input.mouseUp(p);
    s.frame();
    EXPECT_EQ(s.selection, 4);
    // Looked up again, since `grid` was taken before these frames ran.
    EXPECT_EQ(s.h.control("grid").selected, 4);
    EXPECT_EQ(s.h.control("grid").value, 4);
}

// What the draw list puts inside a cell: its panel's tint, its caption's colour, and how many
// solid shapes (the lock mark) stand on it.
struct CellLook {
    glm::vec4 panel{0}, caption{0};
    int solids = 0;
    bool solidsClearOfCaption = true;
};
// Sorts the draw commands lying within the cell into panel, caption and solid shapes. It goes
// through them in draw order, so the clearance check relies on the caption coming before the mark:
// until then `captionRight` is the cell's right edge.
CellLook lookOf(const Gui& gui, const GuiRect& cell) {
    CellLook look;
    float captionRight = cell.right();
    for (const GuiDrawCommand& c : gui.drawList().commands) {
        // Half a unit of slack on each side keeps shapes that lie on the cell's edge.
        const bool inside = c.rect.x >= cell.x - 0.5f && c.rect.right() <= cell.right() + 0.5f &&
                            c.rect.y >= cell.y - 0.5f && c.rect.bottom() <= cell.bottom() + 0.5f;
        if (!inside) continue;
        if (c.kind == GuiDrawCommand::Kind::Text) {
            look.caption = c.colour;
            captionRight = c.rect.right();
        } else if (c.image && c.rect == cell) {
            // Only an image filling the exact cell counts as the panel; other images are passed
            // over.
            look.panel = c.colour;
        } else if (!c.image) {
            ++look.solids;
            // Once one shape overlaps the caption, the result stays false.
            look.solidsClearOfCaption = look.solidsClearOfCaption && c.rect.x >= captionRight;
        }
    }
    return look;
}

TEST(GuiGrid, LockedCellsAreMarkedDimAndStillChosen) {
    LevelScreen s;
    // Shorter than the captions: the cells past it are not locked.
    s.locked = {false, true, true, false, true};
    s.frame();
    s.frame();
    const auto& grid = s.h.control("grid");
    ASSERT_EQ(grid.cells.size(), 9u);
    // The lock state is checked twice, in the recorded control and in the JSON dump.
    nlohmann::ordered_json cells;
    for (const auto& c : s.h.gui.dump())
        if (c["kind"] == "grid") cells = c["cells"];
    ASSERT_EQ(cells.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(grid.cells[k].text);
        // Cells 1, 2 and 4 are locked. The size check comes first because cells 5 to 8 have no
        // entry in the list.
        const bool locked = k < s.locked.size() && s.locked[k];
        EXPECT_EQ(grid.cells[k].locked, locked);
        EXPECT_EQ(cells[k]["locked"], locked);
        const CellLook look = lookOf(s.h.gui, grid.cells[k].rect);
        // Cell 0 is open and serves as the standard for the locked ones.
        const CellLook open = lookOf(s.h.gui, grid.cells[0].rect);
        if (locked) {
            // Fainter and darker than an open cell, in panel and caption, with a mark of its own.
            EXPECT_LT(look.panel.a, open.panel.a);
            EXPECT_LT(look.panel.r, open.panel.r);
            EXPECT_LT(look.caption.r + look.caption.g + look.caption.b,
                      open.caption.r + open.caption.g + open.caption.b);
            EXPECT_EQ(look.caption.a, open.caption.a) << "greyed, not faded: a locked caption stays readable";
            EXPECT_GT(look.solids, 0);
            EXPECT_TRUE(look.solidsClearOfCaption);
        } else {
            // A tint of all ones leaves the panel image as it is.
            EXPECT_EQ(look.panel, glm::vec4(1));
            EXPECT_EQ(look.solids, 0);
        }
    }
    // The caption is untouched, so a click finds the cell by its name, and the click chooses it.
    const glm::vec2 p = *s.h.gui.findControl("1-2", "grid", 0);
    EXPECT_EQ(p, grid.cells[1].rect.center());
    s.h.input.mouseDown(p);
    s.frame();
    s.h.input.mouseUp(p);
    s.frame();
    // A lock only changes the look; the grid still returns the cell's index, and it is for the
    // caller to act on it.
    EXPECT_EQ(s.selection, 1);
}

TEST(GuiScrollView, WheelScrollsAndTheOffsetIsClamped) {
    GuiHarness h;
    glm::vec2 scroll{0, 0};
    const auto ui = [&] {
        h.gui.window(0, {0, 0, 400, 300}, [&](int) {
            scroll = h.gui.beginScrollView(scroll);
            // Thirty rows are far more than the window's height of 300 can show, so there is
            // something to scroll.
            for (int i = 0; i < 30; ++i) h.gui.button("Row " + std::to_string(i));
            h.gui.endScrollView();
        });
    };
    h.frame(ui);
    const auto& view = h.control("scrollview");
    h.input.mouseMove(view.rect.center());
    h.input.wheel(-1);  // toward the user: further down the list
    h.frame(ui);
    EXPECT_EQ(scroll, glm::vec2(0, Gui::kWheelStep));
    // Two steps back from an offset of one step would be negative; the offset stops at 0.
    h.input.wheel(2);
    h.frame(ui);
    EXPECT_EQ(scroll, glm::vec2(0, 0));
    // Far more than the content needs, so the offset ends up at its maximum.
    h.input.wheel(-1000);
    h.frame(ui);
    EXPECT_GT(scroll.y, 100);
    const float max = scroll.y;
    // The last row's bottom meets the view's bottom at the largest offset.
    const auto& last = h.control("button", 29);
    EXPECT_NEAR(last.rect.bottom() + 4, h.control("scrollview").rect.bottom(), 1.0);
    // At the end, another step must not change the offset at all, hence the exact comparison.
    h.input.wheel(-1);
    h.frame(ui);
    EXPECT_EQ(scroll.y, max);
    // An offset handed in out of range comes back clamped.
    scroll = {-50, -50};
    h.frame(ui);
    EXPECT_EQ(scroll, glm::vec2(0, 0));
}

TEST(GuiScrollView, DragScrollsAndTheReleaseIsNoClick) {
    GuiHarness h;
    glm::vec2 scroll{0, 0};
    int clicks = 0;
    const auto ui = [&] {
        h.gui.window(0, {0, 0, 400, 300}, [&](int) {
            scroll = h.gui.beginScrollView(scroll);
            for (int i = 0; i < 30; ++i)
                if (h.gui.button("Row " + std::to_string(i))) ++clicks;
            h.gui.endScrollView();
        });
    };
    h.frame(ui);
    // Kept as a value, since the row itself moves in the frames that follow.
    const glm::vec2 start = *h.gui.findControl("Row 3", "button", 0);
    h.input.touch(1, TouchPhase::Began, start);
    h.frame(ui);
    // The finger moves up by 60, so the offset grows by 60.
    h.input.touch(1, TouchPhase::Moved, start - glm::vec2(0, 60));
    h.frame(ui);
    EXPECT_EQ(scroll, glm::vec2(0, 60));
    // Rows moved up with the content.
    EXPECT_EQ(h.gui.findControl("Row 3", "button", 0)->y, start.y - 60);
    h.input.touch(1, TouchPhase::Ended, start - glm::vec2(0, 60));
    h.frame(ui);
    // Row 3 moved along with the finger and is still under it at the release, so only the drag
    // itself can rule out the click.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(scroll, glm::vec2(0, 60));
    // A small wobble is still a click.
    const glm::vec2 p = *h.gui.findControl("Row 5", "button", 0);
    // Looked up after the drag, so the position already includes the offset of 60.
    h.input.touch(2, TouchPhase::Began, p);
    h.frame(ui);
    h.input.touch(2, TouchPhase::Moved, p + glm::vec2(0, 3));
    h.frame(ui);
    h.input.touch(2, TouchPhase::Ended, p + glm::vec2(0, 3));
    h.frame(ui);
    EXPECT_EQ(clicks, 1);
    // The wobble of 3 doesn't scroll either: the offset stays at 60 instead of going to 57.
    EXPECT_EQ(scroll, glm::vec2(0, 60));
}

}  // namespace
}  // namespace vollary
