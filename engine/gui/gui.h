#pragma once
// Gui: the immediate-mode GUI with automatic layout.
//
// A component draws its GUI from onGui(); every control is one call, and the call's result is the
// control's answer (a click, a new value). The engine owns one Gui (engine().gui()).
//
//   void PauseMenu::onGui() {
//       Gui& gui = engine().gui();
//       gui.setSkin(gui.skin("InGameMenuSkin"));
//       int w = gui.screenWidth() * 80 / 100, h = gui.screenHeight() * 50 / 100;
//       GuiRect r{float((gui.screenWidth() - w) / 2), float((gui.screenHeight() - h) / 2), float(w), float(h)};
//       gui.window(0, r, [&](int) {
//           gui.label("Pause", gui.skin("InGameMenuTitleSkin").label);
//           if (gui.button("Resume")) resume();
//           gui.beginHorizontal();
//           sound = gui.toggle(sound, "Sound");
//           gui.flexibleSpace();
//           nick = gui.textField(nick, 15);
//           gui.endHorizontal();
//           scroll = gui.beginScrollView(scroll);
//           level = gui.selectionGrid(level, {"1-1", "1-2", "1-3", "1-4"}, 3);
//           gui.endScrollView();
//           gui.box(starImage, GuiOptions::fixed(100, 100));
//       });
//   }
//
// ---- Frames and passes ---------------------------------------------------------------------------
// Each frame the engine calls beginFrame, then runs every onGui() twice: a layout pass (controls
// report what they need; nothing is drawn, every control answers "nothing happened") and a draw
// pass (controls get the rectangles laid out in the first pass, draw, and handle input). So the
// contents must make the same calls in both passes of a frame. If they do not (say a click in the
// draw pass switches screens), the controls from the first call that differs on (in that group)
// draw nothing and take no input in that pass (drawList() keeps the previous frame's list for
// that frame, so nothing flickers); the observations (controls(), dump(), findControl())
// still show them where a layout of the draw pass's own calls puts them, and the next frame is laid
// out properly. Windows are matched between the passes by number and rectangle.
//
// ---- Input ---------------------------------------------------------------------------------------
// The pointer is mouse button 0, or the first touch on the screen. A button is clicked in the draw
// pass of the frame in which the pointer is released over it after having been pressed over it;
// pressed over it and released elsewhere is no click. Toggles flip and grid cells are chosen the same
// way. A press on a text field focuses it (a press anywhere else, or a frame in which the field is
// not drawn, takes the focus away); the focused
// field takes Input::typedText() (a "\b" in it, or Key::Backspace going down, deletes the last
// character) up to its maximum length in characters; the caret stays at the end. A scroll view
// scrolls when dragged (a press inside it that moves more than kDragThreshold pixels turns into a
// drag, and then releasing over a button inside it is no click) and by the mouse wheel over it
// (kWheelStep pixels a wheel unit, wheel up scrolls toward the top).
//
// ---- Keyboard and controller ------------------------------------------------------------------
// Every control that takes input (buttons, toggles, text fields, sliders, each cell of a grid) can
// hold the focus, one at a time. The focus is shown, as a ring around the control, from the first
// key or controller button pressed and until the pointer is pressed again (a player who flaps with
// space finds the game-over window's first button focused). Tab and Shift+Tab move it through the
// controls in drawing order; the arrows, the d-pad and the stick move it to the nearest control in
// that direction (up and down wrap round a column); Left and Right change a focused slider instead.
// Return, Space or the controller's A activate the focused control as a click would, once its
// screen has stood for kFocusSettleSeconds (a key held from flying does not press a window that has
// just opened); Return on a text field moves on. A focused text field takes the typed text. A screen
// whose controls change gives the focus to the first control of its topmost window; a control
// focused inside a scroll view is scrolled into view. Escape is left to the game (its back key).
//
// ---- Layout --------------------------------------------------------------------------------------
// Rectangles are screen pixels from the top-left corner. A window's rectangle is the one given; its
// contents are one vertical group inside the window style's padding (below the title line when the
// title is not empty). Controls outside any window stack in a vertical group filling the screen.
//  * A vertical group stacks its children top to bottom. Between two children the space is the larger
//    of the upper one's bottom margin and the lower one's top margin; the first child keeps its top
//    margin from the group's top, the last its bottom margin. Left and right margins inset each child.
//    A horizontal group does the same from left to right with left and right margins.
//  * Size of a control: the fixed size (options, else the style's fixedWidth/fixedHeight) when it has
//    one; otherwise its content (text measured at the style's font size, or the image) plus padding.
//  * Width: a control that stretches (style stretchWidth, or GuiOptions::expandWidth) takes the full
//    width of a vertical group; in a horizontal group the free width is shared equally among the
//    stretching children (flexible spaces included). A control that does not stretch is never wider
//    than the group (a word-wrapping label then wraps to that width). Fixed widths are kept as given.
//  * Height: word-wrapped text is measured at the width just decided. In a vertical group the free
//    height is shared among the children that stretch in height (flexible spaces, scroll views);
//    when the children need more height than there is, scroll views give up height first (down to
//    nothing), and what still does not fit runs past the bottom of the group.
//  * Groups (and scroll views) take their own style's margin and padding; a group with no style
//    has none. Groups stretch in width by default; a vertical group stretches in height when it
//    holds something that does.
//  * A scroll view shows a vertical group of its contents inside its padding, as wide as the view
//    (or wider when the contents need more), moved by the offset; the offset returned is clamped to
//    0 .. content size - view size.
//  * Text is placed in the content rectangle (rectangle minus padding) by the style's alignment; text
//    is clipped to the window (or scroll view), not to its control, so text may stand outside a small
//    fixed-size control (a toggle's caption beside its tick box).
//
// ---- Observations ------------------------------------------------------------------------------
// controls() and dump() list every control of the latest draw pass in drawing order (windows,
// labels, buttons, toggles, text fields, grids with their cells, boxes, scroll views, spaces) with the
// style each was drawn with (a grid's cells with their caption, rectangle and lock flag);
// findControl() finds one by caption for the scenario runner. drawList() is what the renderer draws.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/gui/gui_style.h"

namespace vollary {

class Input;

// Per-call layout options: fixed sizes and stretching. Unset means "as the style says".
struct GuiOptions {
    float width = 0, height = 0;  // fixed size in pixels when > 0
    std::optional<bool> expandWidth, expandHeight;

    static GuiOptions fixed(float w, float h) {
        GuiOptions o;
        o.width = w;
        o.height = h;
        return o;
    }
    static GuiOptions fixedWidth(float w) {
        GuiOptions o;
        o.width = w;
        return o;
    }
    static GuiOptions fixedHeight(float h) {
        GuiOptions o;
        o.height = h;
        return o;
    }
    static GuiOptions expand(bool w, bool h) {
        GuiOptions o;
        o.expandWidth = w;
        o.expandHeight = h;
        return o;
    }
    GuiOptions& withWidth(float w) {
        width = w;
        return *this;
    }
    GuiOptions& withHeight(float h) {
        height = h;
        return *this;
    }
    GuiOptions& withExpandWidth(bool e) {
        expandWidth = e;
        return *this;
    }
    GuiOptions& withExpandHeight(bool e) {
        expandHeight = e;
        return *this;
    }
};

// ---- What the renderer draws ---------------------------------------------------------------------
struct GuiDrawCommand {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    // Image: where the image (or the solid colour) goes. Text: the line's box (left, top, width,
    // line height); glyphs start at rect.x on the baseline y = baseline.
    GuiRect rect;
    GuiRect clip;  // nothing outside it is drawn
    // Image: null draws `colour` as a solid rectangle; otherwise the image tinted by `colour`,
    // nine-sliced by `border` (corners unscaled, edges and centre stretched).
    ImageHandle image;
    GuiEdges border;
    glm::vec4 colour{1, 1, 1, 1};
    // Text: one line of UTF-8 at fontSize pixels in `font`, in `colour`.
    std::string text;
    FontFace font = FontFace::Regular;
    int fontSize = 0;
    float baseline = 0;
};

struct GuiDrawList {
    int screenWidth = 0, screenHeight = 0;
    std::vector<GuiDrawCommand> commands;  // in drawing order, back to front
};

// ---- What the dump lists -----------------------------------------------------------------------
struct GuiControlRecord {
    std::string kind;  // "window", "label", "button", "toggle", "textfield", "grid", "box", "scrollview", "space"
    std::string text;  // caption; a text field's current text; a box's image name
    GuiRect rect;
    std::optional<int> window;  // the window number, none outside windows
    // The style it was drawn with; textColor is that of its current state.
    std::string styleName;
    int fontSize = 0;
    float fixedWidth = 0, fixedHeight = 0;
    GuiEdges padding, margin, border;
    Alignment alignment = Alignment::UpperLeft;
    glm::vec4 textColor{0, 0, 0, 1};
    nlohmann::ordered_json value;  // toggle: bool; textfield: text; grid: selected index; scrollview: [x, y]
    struct Cell {
        std::string text;
        GuiRect rect;
        bool locked = false;
    };
    std::vector<Cell> cells;  // grid only
    int selected = -1;        // grid only
    bool focused = false;     // holds the keyboard focus
    int focusedCell = -1;     // grid only: the cell that holds it
};

class Gui {
public:
    static constexpr int kDefaultFontSize = 16;
    static constexpr float kWheelStep = 40;
    static constexpr float kDragThreshold = 8;
    static constexpr float kFocusSettleSeconds = 0.25f;
    static constexpr glm::vec4 kFocusColour{1.f, 0.82f, 0.25f, 1.f};

    Gui();
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // ---- Frame (called by the engine) ----
    // Once per frame before the GUI passes: the frame's input, screen size in pixels and frame time.
    void beginFrame(const Input& input, int screenWidth, int screenHeight, float dt = 1.f / 60.f);
    // Each frame runs every GUI hook twice: a layout pass, then a pass that draws and handles input.
    void beginPass(bool layoutPass);
    void endPass();
    void endFrame();
    bool isLayoutPass() const;
    int screenWidth() const;
    int screenHeight() const;

    // ---- Skins ----
    // The process-wide skin of that name, made as a copy of the default skin on first use.
    GuiSkin& skin(std::string_view name);
    bool hasSkin(std::string_view name) const;
    // The skin controls use from now on (in this pass and later ones, until set again).
    void setSkin(GuiSkin& skin);
    void setSkin(GuiSkin* skin);  // null: the default skin
    GuiSkin& currentSkin();
    GuiSkin& defaultSkin();

    // ---- Windows and groups ----
    // A window at `rect` with the current skin's window style (or `style`); `contents` draws what is
    // inside and gets the window number. Returns the window's rectangle.
    GuiRect window(int id, const GuiRect& rect, const std::function<void(int)>& contents, std::string_view title = "");
    GuiRect window(int id, const GuiRect& rect, const std::function<void(int)>& contents, std::string_view title,
                   const GuiStyle& style);
    void beginVertical(const GuiOptions& options = {});
    void beginVertical(const GuiStyle& style, const GuiOptions& options = {});
    void endVertical();
    void beginHorizontal(const GuiOptions& options = {});
    void beginHorizontal(const GuiStyle& style, const GuiOptions& options = {});
    void endHorizontal();
    // Returns the new offset (content pixels scrolled, x right, y down).
    glm::vec2 beginScrollView(glm::vec2 offset, const GuiOptions& options = {});
    glm::vec2 beginScrollView(glm::vec2 offset, const GuiStyle& style, const GuiOptions& options = {});
    void endScrollView();

    // ---- Controls (the style defaults to the current skin's style of that kind) ----
    void label(std::string_view text, const GuiOptions& options = {});
    void label(std::string_view text, const GuiStyle& style, const GuiOptions& options = {});
    // True in the draw pass of the frame it is clicked.
    bool button(std::string_view text, const GuiOptions& options = {});
    bool button(std::string_view text, const GuiStyle& style, const GuiOptions& options = {});
    // Returns the new value.
    bool toggle(bool value, std::string_view text, const GuiOptions& options = {});
    bool toggle(bool value, std::string_view text, const GuiStyle& style, const GuiOptions& options = {});
    // One line; returns the edited text. maxLength in characters, <= 0 for no limit.
    std::string textField(std::string_view text, int maxLength, const GuiOptions& options = {});
    std::string textField(std::string_view text, int maxLength, const GuiStyle& style, const GuiOptions& options = {});
    // Captions filled row by row, `columns` a row, drawn with the skin's button style; the selected
    // cell uses the "on" states. Returns the clicked index, or `selected` when none was clicked.
    // Cells flagged in `locked` (one flag a caption; missing flags are false) are drawn dimmed with a
    // lock mark, and are still chosen when clicked: what a locked choice leads to is the caller's.
    int selectionGrid(int selected, const std::vector<std::string>& captions, int columns,
                      const GuiOptions& options = {});
    int selectionGrid(int selected, const std::vector<std::string>& captions, int columns, const GuiStyle& style,
                      const GuiOptions& options = {}, const std::vector<bool>& locked = {});
    // A bar from `min` to `max` with a thumb at `value`, as high as a line of the style's text and as
    // wide as its group: the pointer pressed on it or dragged sets the value; while it has the
    // focus Left and Right move it by a twentieth of the range. Returns the new value. Drawn with
    // the button style unless given one; dumped as kind "slider" with the value.
    float slider(float value, float min, float max, const GuiOptions& options = {});
    float slider(float value, float min, float max, const GuiStyle& style, const GuiOptions& options = {});
    // A box with the box style's background and `image` fitted (keeping its proportions) in its content.
    void box(const ImageHandle& image, const GuiOptions& options = {});
    void box(const ImageHandle& image, const GuiStyle& style, const GuiOptions& options = {});
    // A box with a text instead of an image.
    void box(std::string_view text, const GuiOptions& options = {});
    // Empty space of `pixels` along the group's direction; a flexible space takes free room.
    void space(float pixels);
    void flexibleSpace();

    // ---- Placed controls ----
    // At a rectangle given in screen pixels, outside the automatic layout. They act in the draw pass
    // only (the layout pass has nothing to place for them), so they can stand among laid-out calls
    // without shifting them; they draw with the current skin's button and box styles.
    bool button(const GuiRect& rect, std::string_view text);
    void box(const GuiRect& rect, std::string_view text);
    void box(const GuiRect& rect, std::string_view text, const GuiStyle& style);

    // ---- Observations ----
    const std::vector<GuiControlRecord>& controls() const;
    const GuiDrawList& drawList() const;
    // Every control of the latest draw pass, in drawing order, as the runner's dump lists them.
    nlohmann::ordered_json dump() const;
    // Centre (pixels from top-left) of the nth control (0-based) whose caption is exactly `caption`;
    // kind empty means any kind. A grid's cells count as controls of kind "grid" with their own caption.
    std::optional<glm::vec2> findControl(std::string_view caption, std::string_view kind, int nth) const;
    std::optional<GuiRect> findControlRect(std::string_view caption, std::string_view kind, int nth) const;
    // Whether a text field has the keyboard focus.
    bool hasTextFocus() const;
    // This frame's keys are the caller's (a screen that waits for a key to bind): they neither
    // move, show nor activate the focus. Call before the GUI passes of the frame.
    void takeKeysThisFrame();
    // The caption of the control with the keyboard focus (a grid cell's own caption), none while
    // the focus is not shown.
    std::optional<std::string> focusedCaption() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// One control record as the dump writes it.
nlohmann::ordered_json controlToJson(const GuiControlRecord& control);

}  // namespace vollary

// Field codecs, so components can hold images, skins and styles in their declared fields.
#include "engine/gui/gui_fields.h"
