#pragma once
// How a control looks: GuiStyle (per control kind) grouped into a GuiSkin. See gui.h for the controls.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <map>
#include <string>
#include <string_view>

#include "engine/text/font.h"
#include "engine/text/image.h"

namespace vollary {

// Rectangle in screen pixels, y down from the top-left corner.
struct GuiRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool operator==(const GuiRect&) const = default;
};

// Left, right, top, bottom in pixels (margins may be negative).
struct GuiEdges {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const GuiEdges&) const = default;
};

// Where the content sits inside a control; dumped as "upper-left" ... "lower-right".
enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
std::string_view alignmentName(Alignment a);
// 0 left/upper, 1 centre/middle, 2 right/lower.
inline int alignmentColumn(Alignment a) { return static_cast<int>(a) % 3; }
inline int alignmentRow(Alignment a) { return static_cast<int>(a) / 3; }

// The look of one visual state.
struct GuiStyleState {
    ImageHandle background;           // null: nothing drawn behind the control
    glm::vec4 textColor{0, 0, 0, 1};  // r, g, b, a in 0..1
};

// The six visual states. "on" states are used when a toggle is ticked or a grid cell selected.
enum class GuiState { Normal, Hover, Active, OnNormal, OnHover, OnActive };

struct GuiStyle {
    std::string name;
    // Pixels; 0 means the GUI's default size (Gui::kDefaultFontSize).
    int fontSize = 0;
    FontFace font = FontFace::Regular;
    // Pixels; 0 means "from the content". A fixed size also stops the control from stretching.
    float fixedWidth = 0, fixedHeight = 0;
    Alignment alignment = Alignment::UpperLeft;
    // Space kept around the control (between neighbours the larger of the two facing margins).
    GuiEdges margin;
    // Space between the control's edge and its content (text or image).
    GuiEdges padding;
    // Nine-slice border of the background image, in image pixels, drawn unscaled at the corners.
    GuiEdges border;
    bool wordWrap = false;
    // Whether the control takes the free width / height of its group (unless fixed or overridden).
    bool stretchWidth = false, stretchHeight = false;

    GuiStyleState normal, hover, active, onNormal, onHover, onActive;

    GuiStyleState& state(GuiState s);
    const GuiStyleState& state(GuiState s) const;
    // Sets the text colour of all six states / the background of the three off or the three on states.
    void setTextColor(glm::vec4 c);
    void setBackgrounds(ImageHandle off, ImageHandle on);
    int effectiveFontSize() const;
};

// A style per control kind plus named custom styles. Skins live in the Gui's registry for the whole
// process (Gui::skin(name)); the sizes one scene sets are still there in the next scene.
struct GuiSkin {
    std::string name;
    // Selection grids draw their cells with `button`.
    GuiStyle label, button, toggle, textField, window, box, scrollView;
    std::map<std::string, GuiStyle, std::less<>> custom;

    // A custom style by name, made (as a copy of `label`) on first use.
    GuiStyle& style(std::string_view styleName);
    const GuiStyle* findStyle(std::string_view styleName) const;
};

// The skin used when none was set, and the starting point of every new skin: readable light text on
// dark rounded backgrounds, generated in code.
GuiSkin makeDefaultSkin(std::string name = "Default");

}  // namespace vollary
