#pragma once
// What the GUI keeps between calls, shared by its parts: the layout tree of a frame and its nodes,
// the pass bookkeeping, and the pointer state. Only the GUI's own sources include this.
//
//   gui.cpp              frame, passes, skins, windows, groups and scroll views
//   gui_controls.cpp     labels, buttons, toggles, text fields, grids, boxes and spaces
//   gui_pass.cpp         matching the draw pass to the layout pass, drawing, records, interaction
//   gui_layout.cpp       measuring and placing the tree (widths first, then heights)
//   gui_observation.cpp  what the latest draw pass showed, for the dump and the runner's clicks
#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui/gui.h"
#include "engine/input/input.h"

namespace vollary {
namespace gui_detail {

using Json = nlohmann::ordered_json;

enum class NodeType { Leaf, Vertical, Horizontal, Scroll, Window };

// What the layout pass learnt about one control or group, and the rectangle it was given.
struct Node {
    NodeType type = NodeType::Leaf;
    std::string kind;  // matches the draw pass's call to the layout pass's
    GuiEdges margin, padding;
    float fixedW = 0, fixedH = 0;
    bool stretchW = false, stretchH = false;
    // Text content (measured with the font) or a plain content size.
    bool hasText = false;
    std::string text;
    FontFace font = FontFace::Regular;
    int fontSize = Gui::kDefaultFontSize;
    bool wordWrap = false;
    float contentW = 0, contentH = 0;
    bool isSpace = false;  // spaces take their size from contentW / contentH
    // A fixed-size toggle whose caption wraps stands its caption beside the box, wrapped at the
    // width left in its column; lines below the box widen its bottom margin.
    float besideW = -1;
    int styleMarginBottom = 0;
    bool heightSetByOptions = false;
    // Grids.
    int columns = 0, cellCount = 0;
    float cellW = 0, cellH = 0, gapX = 0, gapY = 0;
    // Windows: the number and the title line.
    int windowId = 0;
    float titleH = 0;
    std::vector<int> children;
    // Results.
    // minW: the narrowest it can be without cutting words (word-wrapped text) or scrolling.
    float prefW = 0, prefH = 0, minW = 0, minH = 0;
    GuiRect rect;
    float scrollContentW = 0, scrollContentH = 0;
};

inline float ceilPx(float v) { return std::ceil(v - 1e-3f); }

inline GuiRect intersect(const GuiRect& a, const GuiRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

inline GuiRect inset(const GuiRect& r, const GuiEdges& e) {
    return {r.x + static_cast<float>(e.left), r.y + static_cast<float>(e.top), r.w - static_cast<float>(e.horizontal()),
            r.h - static_cast<float>(e.vertical())};
}

}  // namespace gui_detail

struct Gui::Impl {
    using Node = gui_detail::Node;
    using NodeType = gui_detail::NodeType;

    // ---- frame state ----
    const Input* input = nullptr;
    int width = 0, height = 0;
    bool layoutPass = true;
    bool inPass = false;

    // Pointer of this frame.
    glm::vec2 pointer{0.f};
    bool pressed = false, released = false, held = false, cancelled = false;
    float wheel = 0;
    std::string typed;
    bool backspaceKey = false;

    // Keyboard and controller focus. The focus is shown (and one control holds it) once a key or a
    // controller button was pressed since the last press of the pointer; it moves by Tab, the
    // arrows, the d-pad or the stick, and Return, Space or A activate the focused control.
    enum class NavMove { None, Next, Previous, Up, Down, Left, Right };
    struct Focusable {
        std::string key;
        std::string kind;
        GuiRect rect;
        int window = 0;  // windows opened before it in its pass: the same for the controls of one window
    };
    NavMove navMove = NavMove::None;
    bool navActivate = false;
    bool navShown = false;
    std::string navKey;                                 // the focused control
    std::vector<Focusable> focusables, pendingFocusables;  // of the latest draw pass, in order
    std::string screenSignature;                        // the keys of the latest draw pass's focusables
    float screenAge = 0;                                // seconds those have been on the screen
    float frameDt = 0;
    bool navFound = false;   // the focused control was drawn in this pass
    std::string revealKey;   // a scroll view to scroll by revealBy in its next pass
    glm::vec2 revealBy{0.f};
    int sliderStep = 0;      // -1 or 1: Left or Right on a focused slider
    int windowsOpened = 0;   // in this pass
    bool keysTaken = false;  // this frame's keys belong to the game

    // Interaction carried across frames.
    std::string activeKey;  // the control the pointer went down on
    std::string focusKey;   // the focused text field
    bool focusClaimed = false;
    bool focusSeen = false;  // the focused field was drawn this frame
    std::string dragKey;     // the scroll view the pointer went down in
    glm::vec2 dragStart{0.f}, dragStartOffset{0.f};
    bool dragging = false;  // moved past the threshold: no clicks on release
    bool textApplied = false;

    // ---- skins ----
    GuiSkin defaultSkin = makeDefaultSkin();
    std::map<std::string, std::unique_ptr<GuiSkin>, std::less<>> skins;
    GuiSkin* current = nullptr;

    // ---- layout tree of this frame (built in the layout pass, read in the draw pass) ----
    std::vector<Node> nodes;
    std::vector<int> windowRoots;      // window nodes in call order
    std::vector<Node>* tree = &nodes;  // the tree the layout functions work on
    // The draw pass records what it is called with too; when its calls differ from the layout
    // pass's, this tree is laid out at the end of the pass for the observations.
    std::vector<Node> shadow;
    std::vector<int> shadowWindows;
    int lastShadow = -1;
    bool mismatched = false;
    bool heldDrawList = false;
    struct RecordInfo {
        int shadow = -1;
        glm::vec2 shift{0.f};
        bool placed = true;
    };
    std::vector<RecordInfo> pendingInfo;
    int lastPlaced = -1;
    struct Open {
        int node = -1;
        int shadow = -1;
        size_t cursor = 0;  // draw pass: next child to match
        bool broken = false;
        int window = -1;
        GuiRect clip;
        glm::vec2 shift{0.f};  // draw pass: scroll offsets applied to the laid-out rectangles
        GuiRect viewRect;      // scroll views
        std::string key;       // scroll views
        NodeType type = NodeType::Vertical;
    };
    std::vector<Open> stack;
    size_t windowCursor = 0;
    std::map<std::string, int> ordinals;
    std::optional<int> currentWindow;

    // ---- observations of the latest draw pass ----
    std::vector<GuiControlRecord> controls, pendingControls;
    GuiDrawList drawList, pendingDraw;

    GuiSkin& skin() { return current ? *current : defaultSkin; }

    // ---- building and matching nodes ----
    void startPass();

    NodeType parentType() const { return stack.empty() ? NodeType::Vertical : stack.back().type; }

    // Layout pass: adds a node under the open group. Draw pass: the matching node, or -1.
    int place(Node n);
    int match(Node& n);

    // The laid-out rectangle of a node as it stands on the screen now.
    GuiRect screenRect(int idx) const;
    std::string keyFor(std::string_view kind, std::string_view caption);
    Node leafFor(std::string_view kind, const GuiStyle& style, const GuiOptions& opt);

    bool pointerIn(const GuiRect& r) const { return r.contains(pointer) && stack.back().clip.contains(pointer); }

    // ---- drawing ----
    void drawImage(const GuiRect& r, const ImageHandle& img, const GuiEdges& border, glm::vec4 colour);
    void drawSolid(const GuiRect& r, glm::vec4 colour);
    // Draws text in the content rectangle by the style's alignment; returns the end of the last line.
    glm::vec2 drawText(const GuiRect& content, std::string_view text, const GuiStyle& style, glm::vec4 colour);

    GuiControlRecord& record(std::string_view kind, std::string_view text, const GuiRect& r, const GuiStyle& style,
                             GuiState state);

    // The state of a pressable control; handles press and release. Returns true on a click, by
    // the pointer or, for the focused control, by Return, Space or A.
    bool interact(const std::string& key, const GuiRect& r, bool enabled, bool& hover, bool& isActive);
    // Registers a control that can hold the focus (draw pass); true when it holds it now.
    bool focusable(const std::string& key, std::string_view kind, const GuiRect& r);
    // Whether the focused control may be activated by a key in this frame.
    bool keyActivates(const std::string& key) const;
    // A ring around the focused control, over what it drew.
    void drawFocusRing(const GuiRect& r, const GuiStyle& style);
    // At the start of a frame: reads the keys that move, show and use the focus.
    void beginNavigation(const Input& in);
    // Moves the focus over the previous pass's controls as the keys ask.
    void moveFocus();
    // After a draw pass: keeps the focus on a control that is still there, or gives it to the first
    // control of the topmost window, and moves it as the frame's keys asked.
    void settleFocus();

    // ---- layout ----
    static float gapBetween(int a, int b) { return static_cast<float>(std::max(a, b)); }

    void calcWidth(int idx);
    void setWidth(int idx, float x, float w);
    void calcHeight(int idx);
    void setHeight(int idx, float y, float h);
    void layoutRoot(int idx, const GuiRect& r);
    void layoutAll(std::vector<Node>& t, const std::vector<int>& roots);

    // The draw pass made other calls than the layout pass: lay out what it did make, so the
    // observations of this pass (the dump, findControl) show where things now are.
    void relayoutRecords();

    // ---- groups ----
    void beginGroup(NodeType type, std::string_view kind, const GuiStyle* style, const GuiOptions& opt);
    void endGroup(NodeType type);
};

}  // namespace vollary
