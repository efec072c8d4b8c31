/*
 * Draws the GUI's controls in immediate mode, each call running once in a layout pass and again in
 * a draw pass. A laid-out control describes itself as a Node and hands it to place(); the layout
 * pass then returns a neutral result, while the draw pass fetches the rectangle, handles input,
 * draws and records. Both passes must make the same calls in the same order, or place() finds no
 * matching node and gives -1. Controls given a rectangle skip the node and work in the draw pass
 * alone. Pointer, focus and typed text are shared through Gui::Impl, so the order of calls decides
 * who gets them.
 */
#include "engine/gui/gui_impl.h"

namespace vollary {

using namespace gui_detail;

// ---- controls ----

void Gui::label(std::string_view text, const GuiOptions& o) {
    // The overloads without a style take it from the current skin, or from the default skin while
    // none is set.
    const GuiStyle style = impl_->skin().label;
    label(text, style, o);
}

namespace {
// Labels and boxes: a background and a text, no input.
void passiveTextControl(Gui::Impl& m, const char* kind, std::string_view text, const GuiStyle& style,
                        const GuiOptions& opt) {
    // Outside a pass there is no tree to add to and nothing to draw on, so the call does nothing.
    if (!m.inPass) return;
    Node n = m.leafFor(kind, style, opt);
    n.hasText = true;
    n.text = std::string(text);
    // The node is moved away here, so the code below reads the text from the parameter and the
    // geometry through idx.
    const int idx = m.place(std::move(n));
    // No rectangle exists until the whole tree has been measured, so drawing has to wait for the
    // second pass.
    if (m.layoutPass) return;
    const GuiRect r = m.screenRect(idx);
    // With no matching node there is no rectangle to draw in. The call is still recorded below,
    // because relayoutRecords() lays out what the draw pass really called.
    if (idx >= 0) {
        m.drawImage(r, style.normal.background, style.border, {1, 1, 1, 1});
        m.drawText(inset(r, style.padding), text, style, style.normal.textColor);
    }
    m.record(kind, text, r, style, GuiState::Normal);
}
}  // namespace

void Gui::label(std::string_view text, const GuiStyle& style, const GuiOptions& opt) {
    passiveTextControl(*impl_, "label", text, style, opt);
}

bool Gui::button(std::string_view text, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().button;
    return button(text, style, o);
}

// Returns true in the draw pass only, so code the caller runs on a click is not run a second time
// by the layout pass.
bool Gui::button(std::string_view text, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    if (!m.inPass) return false;
    Node n = m.leafFor("button", style, opt);
    n.hasText = true;
    n.text = std::string(text);
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return false;
    const GuiRect r = m.screenRect(idx);
    bool hover = false, active = false;
    const std::string key = m.keyFor("button", text);
    // The test of idx comes first so that an unmatched button is never registered as a place the
    // focus can go.
    const bool focused = idx >= 0 && m.focusable(key, "button", r);
    // The same key serves focus and press. An unmatched button still goes through interact(), but
    // disabled.
    const bool clicked = m.interact(key, r, idx >= 0, hover, active);
    // Pressed wins over hovered, and keyboard focus borrows the hover look; the ring below tells
    // the two apart.
    const GuiState st = active ? GuiState::Active : hover || focused ? GuiState::Hover : GuiState::Normal;
    if (idx >= 0) {
        m.drawImage(r, style.state(st).background, style.border, {1, 1, 1, 1});
        m.drawText(inset(r, style.padding), text, style, style.state(st).textColor);
        if (focused) m.drawFocusRing(r, style);
    }
    m.record("button", text, r, style, st).focused = focused;
    return clicked;
}

bool Gui::toggle(bool value, std::string_view text, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().toggle;
    return toggle(value, text, style, o);
}

// Returns the value after this call's click. The caller has to store it and pass it in next time,
// as the toggle keeps no state of its own.
bool Gui::toggle(bool value, std::string_view text, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    if (!m.inPass) return value;
    Node n = m.leafFor("toggle", style, opt);
    n.hasText = true;
    n.text = std::string(text);
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return value;
    const GuiRect r = m.screenRect(idx);
    bool hover = false, active = false;
    const std::string key = m.keyFor("toggle", text);
    const bool focused = idx >= 0 && m.focusable(key, "toggle", r);
    const bool clicked = m.interact(key, r, idx >= 0, hover, active);
    // The flipped value is used for the look and the record as well, so a click shows in the same
    // pass that reports it.
    const bool now = clicked ? !value : value;
    GuiState st = active ? GuiState::Active : hover || focused ? GuiState::Hover : GuiState::Normal;
    // Relies on the order of GuiState: the switched-on form of a state stands three places after
    // the plain one. Reordering that enum would break this and the grid's selected cell.
    if (now) st = static_cast<GuiState>(static_cast<int>(st) + 3);
    if (idx >= 0) {
        m.drawImage(r, style.state(st).background, style.border, {1, 1, 1, 1});
        GuiRect caption = inset(r, style.padding);
        // besideW is -1 unless the layout stood the caption beside a fixed-size box; then it is
        // the width the caption has to wrap at, not that of the box.
        if (const float beside = m.nodes[static_cast<size_t>(idx)].besideW; beside >= 0) caption.w = beside;
        const glm::vec2 end = m.drawText(caption, text, style, style.state(st).textColor);
        if (focused) {
            // Round the tick box and its caption, which may stand beside a fixed-size box.
            const float px = static_cast<float>(style.effectiveFontSize());
            // For a box at x = 10, 20 wide, whose caption ends at 95, right is max(30, 95) = 95
            // and the ring is 85 wide. end.y is the top of the last line, hence the line height
            // added below.
            const float right = std::max(r.right(), end.x);
            const float bottom = std::max(r.bottom(), end.y + Font::get(style.font).lineHeight(px));
            m.drawFocusRing({r.x, r.y, right - r.x, bottom - r.y}, style);
        }
    }
    auto& rec = m.record("toggle", text, r, style, st);
    rec.value = now;
    rec.focused = focused;
    return now;
}

std::string Gui::textField(std::string_view text, int maxLength, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().textField;
    return textField(text, maxLength, style, o);
}

// Returns the text with this frame's typing applied. Only the focus is remembered between frames,
// so the caller must pass the returned text back in or the edit is lost.
std::string Gui::textField(std::string_view text, int maxLength, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    std::string out(text);
    if (!m.inPass) return out;
    Node n = m.leafFor("textfield", style, opt);
    n.hasText = true;
    // Measured as a single line; the style is copied with wrapping off further down so that
    // drawing agrees with this.
    n.wordWrap = false;
    n.text = out.empty() ? std::string(" ") : out;  // an empty field is still one line high
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return out;
    const GuiRect r = m.screenRect(idx);
    // The key leaves the text out on purpose: with it, each typed character would change the key
    // and the field would lose its focus.
    const std::string key = m.keyFor("textfield", "");
    const bool over = idx >= 0 && m.pointerIn(r);
    // A press inside the field takes the typing focus before it is tested below, so the caret
    // appears in the same frame.
    if (m.pressed && over) {
        m.focusKey = key;
        m.focusClaimed = true;
    }
    const bool keyFocused = idx >= 0 && m.focusable(key, "textfield", r);
    // Two kinds of focus meet here. Navigation focus also brings typing focus, but a field focused
    // by the pointer alone gets a caret and no ring.
    if (keyFocused) m.focusKey = key;
    const bool focused = idx >= 0 && m.focusKey == key;
    if (focused) m.focusSeen = true;
    // The frame's characters are used up by the first focused field drawn; the flag keeps them
    // from going in twice.
    if (focused && !m.textApplied) {
        m.textApplied = true;
        // Edits whole code points, not bytes, so a backspace cannot leave half of a UTF-8 sequence
        // behind.
        std::u32string chars = decodeUtf8(out);
        bool sawBackspace = false;
        // Characters apply in typing order: "ab" with "c", backspace, "d" typed becomes "abc",
        // "ab", then "abd".
        for (char32_t c : decodeUtf8(m.typed)) {
            if (c == U'\b' || c == 0x7F) {
                sawBackspace = true;
                if (!chars.empty()) chars.pop_back();
            } else if (c >= 0x20) {
                // A maxLength of zero or less means no limit. The limit counts code points and
                // only stops additions: text that is already longer is kept. Control characters
                // below 0x20, such as tab and newline, are dropped.
                if (maxLength <= 0 || static_cast<int>(chars.size()) < maxLength) chars.push_back(c);
            }
        }
        // The key state counts only when the typed text held no backspace; otherwise one press
        // would delete two characters.
        if (!sawBackspace && m.backspaceKey && !chars.empty()) chars.pop_back();
        out = encodeUtf8(chars);
    }
    // While some control is held down, activeKey is set and the field does not light up as the
    // pointer passes over it.
    const GuiState st = over && m.activeKey.empty() ? GuiState::Hover : GuiState::Normal;
    if (idx >= 0) {
        m.drawImage(r, style.state(st).background, style.border, {1, 1, 1, 1});
        GuiStyle one = style;
        one.wordWrap = false;
        const GuiRect content = inset(r, style.padding);
        const glm::vec2 end = m.drawText(content, out, one, style.state(st).textColor);
        if (focused) {
            const float px = static_cast<float>(style.effectiveFontSize());
            const float lh = Font::get(style.font).lineHeight(px);
            // An empty field puts its caret at the left edge of the content, whatever the style's
            // alignment.
            const float x = out.empty() ? std::round(content.x) : end.x;
            // The caret is a twelfth of the font size and at least one pixel wide: 2 at size 24, 1
            // at size 10.
            m.drawSolid({x + 1, end.y, std::max(1.f, std::round(px / 12.f)), lh}, style.state(st).textColor);
        }
        if (keyFocused) m.drawFocusRing(r, style);
    }
    auto& rec = m.record("textfield", out, r, style, st);
    rec.value = out;
    rec.focused = keyFocused;
    return out;
}

int Gui::selectionGrid(int selected, const std::vector<std::string>& captions, int columns, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().button;
    return selectionGrid(selected, captions, columns, style, o);
}

namespace {
// A locked cell keeps its state's look, its panel faded toward the window behind it and its
// caption greyed, but still readable (3:1 or better on the faded panel).
constexpr glm::vec4 kLockedTint{0.5f, 0.5f, 0.5f, 0.8f};
// Alpha stays 1 here, unlike the panel's 0.8, so the caption is greyed without letting the
// background through.
constexpr glm::vec4 kLockedTextTint{0.78f, 0.78f, 0.8f, 1.f};

// A padlock of solid rectangles at the right of the cell, inside its padding: a shackle
// (two posts and a bar) over a body, about half the caption's height, and never over the caption
// (a cell too narrow for both shows the dimming alone).
void drawLockMark(Gui::Impl& m, const GuiRect& cell, std::string_view caption, const GuiStyle& style,
                  glm::vec4 colour) {
    const GuiRect c = inset(cell, style.padding);
    const float px = static_cast<float>(style.effectiveFontSize());
    // The room right of the caption, as its alignment places it.
    const float free = c.w - ceilPx(Font::get(style.font).measure(caption, px).width);
    const int col = alignmentColumn(style.alignment);
    // Left-aligned captions leave all the free width on the right, centred ones half,
    // right-aligned ones none. With size 20, 100 free and a centred caption, beside is 50 - 2 =
    // 48; in a content area 200 by 24, side is then min(12, 14.4, 60, 48) = 12.
    const float beside = (col == 0 ? free : col == 1 ? free * 0.5f : 0.f) - px * 0.1f;
    const float side = std::round(std::min({px * 0.6f, c.h * 0.6f, c.w * 0.3f, beside}));
    // Also catches the negative size a right-aligned or overlong caption gives.
    if (side < 6) return;
    // For side 12 the line is 2, the body 7, the shackle 5 and the inset 2: posts at x + 2 and x +
    // 8 under a bar 8 wide.
    const float line = std::max(1.f, std::round(side / 6));
    const float x = std::round(c.right() - side), y = std::round(c.y + (c.h - side) * 0.5f);
    const float bodyH = std::round(side * 0.55f), shackleH = side - bodyH;
    const float postInset = std::round(side * 0.18f);
    m.drawSolid({x, y + shackleH, side, bodyH}, colour);
    m.drawSolid({x + postInset, y, line, shackleH}, colour);
    m.drawSolid({x + side - postInset - line, y, line, shackleH}, colour);
    m.drawSolid({x + postInset, y, side - 2 * postInset, line}, colour);
}
}  // namespace

// Returns the index of the clicked cell, or selected when none was clicked. Locking changes only
// the look and the record: a locked cell still takes focus and clicks, and its index is returned
// like any other, so the caller decides what a locked choice means.
int Gui::selectionGrid(int selected, const std::vector<std::string>& captions, int columns, const GuiStyle& style,
                       const GuiOptions& opt, const std::vector<bool>& locked) {
    Impl& m = *impl_;
    if (!m.inPass) return selected;
    // Keeps the column count usable as a divisor for the cell positions below.
    columns = std::max(1, columns);
    Node n = m.leafFor("grid", style, opt);
    n.columns = columns;
    n.cellCount = static_cast<int>(captions.size());
    // Neighbouring margins overlap instead of adding up, as in gapBetween(): left 4 and right 6
    // give a gap of 6.
    n.gapX = static_cast<float>(std::max(style.margin.left, style.margin.right));
    n.gapY = static_cast<float>(std::max(style.margin.top, style.margin.bottom));
    // A cell is as big as the biggest caption (or the style's fixed cell size).
    const Font& f = Font::get(style.font);
    const float px = static_cast<float>(style.effectiveFontSize());
    float cw = 0, ch = 0;
    for (const auto& c : captions) {
        const TextSize s = f.measure(c, px);
        cw = std::max(cw, ceilPx(s.width) + static_cast<float>(style.padding.horizontal()));
        ch = std::max(ch, ceilPx(s.height) + static_cast<float>(style.padding.vertical()));
    }
    n.cellW = style.fixedWidth > 0 ? style.fixedWidth : cw;
    n.cellH = style.fixedHeight > 0 ? style.fixedHeight : ch;
    // The fixed sizes of the style are those of a cell; the grid itself sizes from its cells.
    n.fixedW = opt.width;
    n.fixedH = opt.height;
    // An explicit expandWidth beats the style, whose own stretching counts only when its cells
    // have no fixed width. A fixed width for the grid switches stretching off in either case.
    n.stretchW = opt.expandWidth.value_or(style.fixedWidth <= 0 && style.stretchWidth) && n.fixedW <= 0;
    n.stretchH = false;
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return selected;
    const GuiRect r = m.screenRect(idx);
    int result = selected;
    std::vector<GuiControlRecord::Cell> cells;
    int focusedCell = -1;
    const std::string key = m.keyFor("grid", "");
    if (idx >= 0) {
        // Cell sizes come from the stored node: the local one was moved away, and the layout works
        // on the stored one.
        const Node& node = m.nodes[static_cast<size_t>(idx)];
        for (size_t i = 0; i < captions.size(); ++i) {
            // With 3 columns, cell 4 is column 1, row 1; at a cell width of 50 and a gap of 4 it
            // starts 54 right of the grid's edge.
            const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
            const GuiRect cell{r.x + static_cast<float>(col) * (node.cellW + node.gapX),
                               r.y + static_cast<float>(row) * (node.cellH + node.gapY), node.cellW, node.cellH};
            bool hover = false, active = false;
            // Cells are told apart by index, so two with the same caption keep separate focus and
            // press states.
            const std::string cellKey = key + "\x1f" + std::to_string(i);
            const bool focused = m.focusable(cellKey, "cell", cell);
            if (focused) focusedCell = static_cast<int>(i);
            if (m.interact(cellKey, cell, true, hover, active)) result = static_cast<int>(i);
            GuiState st = active ? GuiState::Active : hover || focused ? GuiState::Hover : GuiState::Normal;
            // The highlight follows the value passed in, not result: a newly clicked cell looks
            // selected once the caller passes its index back. A selected of -1 highlights nothing.
            if (static_cast<int>(i) == selected) st = static_cast<GuiState>(static_cast<int>(st) + 3);
            // The list may be shorter than the captions, or empty; cells past its end are
            // unlocked.
            const bool isLocked = i < locked.size() && locked[i];
            const glm::vec4 tint = isLocked ? kLockedTint : glm::vec4(1);
            const glm::vec4 text = style.state(st).textColor * (isLocked ? kLockedTextTint : glm::vec4(1));
            m.drawImage(cell, style.state(st).background, style.border, tint);
            m.drawText(inset(cell, style.padding), captions[i], style, text);
            if (isLocked) drawLockMark(m, cell, captions[i], style, text);
            if (focused) m.drawFocusRing(cell, style);
            cells.push_back({captions[i], cell, isLocked});
        }
    }
    auto& rec = m.record("grid", "", r, style, GuiState::Normal);
    rec.cells = std::move(cells);
    rec.selected = result;
    rec.focusedCell = focusedCell;
    rec.value = result;
    return result;
}

float Gui::slider(float value, float min, float max, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().button;
    return slider(value, min, max, style, o);
}

// Returns the value for this frame, clamped to the range; the caller stores it and passes it back.
float Gui::slider(float value, float min, float max, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    if (!m.inPass) return value;
    // An empty or reversed range, or a NaN bound, leaves before any node is placed. The divisions
    // by max - min below depend on this.
    if (!(max > min)) return min;
    value = std::clamp(value, min, max);
    Node n = m.leafFor("slider", style, opt);
    const float px = static_cast<float>(style.effectiveFontSize());
    n.contentW = px * 6;
    n.contentH = ceilPx(Font::get(style.font).lineHeight(px));
    // Sliders fill the available width unless told otherwise or given a fixed width.
    n.stretchW = opt.expandWidth.value_or(true) && n.fixedW <= 0;
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return value;
    const GuiRect r = m.screenRect(idx);
    const std::string key = m.keyFor("slider", "");
    const bool focused = idx >= 0 && m.focusable(key, "slider", r);
    bool hover = false, active = false;
    // The click result is ignored, since a slider follows the pointer while it is held instead of
    // acting on release.
    m.interact(key, r, idx >= 0, hover, active);
    const GuiRect content = inset(r, style.padding);
    const float thumbW = std::max(4.f, std::round(content.h * 0.5f));
    // The track is inset by half a thumb at each end, so the thumb stays within the content at
    // both extremes. Content at x = 10, 120 wide and 20 high gives a thumb of 10 and a track from
    // 15, 110 wide; a pointer at 70 is then exactly halfway.
    const float trackX = content.x + thumbW / 2, trackW = std::max(1.f, content.w - thumbW);
    float out = value;
    // The pointer's position counts only with a button event or a held button; including the
    // release lets the final position take effect. Beyond the ends the value stops at min or max.
    if (active && (m.held || m.pressed || m.released))
        out = min + std::clamp((m.pointer.x - trackX) / trackW, 0.f, 1.f) * (max - min);
    // One key step is a twentieth of the range, so 5 on a slider from 0 to 100.
    if (focused && m.sliderStep != 0) out = std::clamp(out + static_cast<float>(m.sliderStep) * (max - min) / 20.f, min, max);
    const GuiState st = active ? GuiState::Active : hover || focused ? GuiState::Hover : GuiState::Normal;
    if (idx >= 0) {
        const glm::vec4 ink = style.state(st).textColor;
        const float t = (out - min) / (max - min);
        const float barH = std::max(2.f, std::round(content.h / 6));
        const float barY = std::round(content.y + (content.h - barH) / 2);
        const float x = std::round(trackX + t * trackW);
        // Order matters: the faint full track first, the filled part over it, and the thumb on
        // top.
        m.drawSolid({trackX, barY, trackW, barH}, {ink.r, ink.g, ink.b, ink.a * 0.35f});
        m.drawSolid({trackX, barY, x - trackX, barH}, Gui::kFocusColour);
        m.drawSolid({std::round(x - thumbW / 2), content.y, thumbW, content.h}, ink);
        if (focused) m.drawFocusRing(r, style);
    }
    auto& rec = m.record("slider", "", r, style, st);
    rec.value = out;
    rec.focused = focused;
    return out;
}

void Gui::box(const ImageHandle& image, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().box;
    box(image, style, o);
}

void Gui::box(const ImageHandle& image, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    if (!m.inPass) return;
    Node n = m.leafFor("box", style, opt);
    // A missing image takes no content space, though the box is still placed and recorded.
    n.contentW = image ? static_cast<float>(image->width) : 0;
    n.contentH = image ? static_cast<float>(image->height) : 0;
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return;
    const GuiRect r = m.screenRect(idx);
    if (idx >= 0) {
        m.drawImage(r, style.normal.background, style.border, {1, 1, 1, 1});
        // Zero-sized images are skipped because the scale below divides by both dimensions.
        if (image && image->width > 0 && image->height > 0) {
            // Fitted into the content, keeping the image's proportions, placed by the alignment.
            const GuiRect c = inset(r, style.padding);
            // The smaller ratio makes both sides fit, enlarging small images too. An image of 200
            // by 100 in a square of 100 gets k = 0.5 and becomes 100 by 50; centred, it starts 25
            // down. Padding larger than the box makes k negative, which the clamps below turn into
            // an empty size.
            const float k = std::min(c.w / static_cast<float>(image->width), c.h / static_cast<float>(image->height));
            const float w = std::max(0.f, static_cast<float>(image->width) * k),
                        h = std::max(0.f, static_cast<float>(image->height) * k);
            const int row = alignmentRow(style.alignment), col = alignmentColumn(style.alignment);
            const float x = c.x + (c.w - w) * (col == 0 ? 0.f : col == 1 ? 0.5f : 1.f);
            const float y = c.y + (c.h - h) * (row == 0 ? 0.f : row == 1 ? 0.5f : 1.f);
            m.drawImage({std::round(x), std::round(y), std::round(w), std::round(h)}, image, {}, glm::vec4(1));
        }
    }
    m.record("box", image ? image->name : "", r, style, GuiState::Normal);
}

void Gui::box(std::string_view text, const GuiOptions& opt) {
    const GuiStyle style = impl_->skin().box;
    passiveTextControl(*impl_, "box", text, style, opt);
}

namespace {
// Placed controls have no node: their records must not be moved by the relayout of the draw pass.
void notLaidOut(Gui::Impl& m) {
    // Must run just before record(). These fields are shared by all controls, so values left by an
    // earlier laid-out control would otherwise be taken for this one's.
    m.lastShadow = -1;
    m.lastPlaced = 0;
}
}  // namespace

// The rectangle is used as given, without the scroll shift that screenRect() applies, and takes no
// room in the surrounding group. With no node to match, there is nothing to do in the layout pass.
bool Gui::button(const GuiRect& r, std::string_view text) {
    Impl& m = *impl_;
    if (!m.inPass || m.layoutPass) return false;
    const GuiStyle& style = m.skin().button;
    bool hover = false, active = false;
    const std::string key = m.keyFor("button", text);
    const bool focused = m.focusable(key, "button", r);
    const bool clicked = m.interact(key, r, true, hover, active);
    const GuiState st = active ? GuiState::Active : hover || focused ? GuiState::Hover : GuiState::Normal;
    m.drawImage(r, style.state(st).background, style.border, {1, 1, 1, 1});
    m.drawText(inset(r, style.padding), text, style, style.state(st).textColor);
    if (focused) m.drawFocusRing(r, style);
    notLaidOut(m);
    m.record("button", text, r, style, st).focused = focused;
    return clicked;
}

void Gui::box(const GuiRect& r, std::string_view text) {
    const GuiStyle style = impl_->skin().box;
    box(r, text, style);
}

// Only draws and records: it registers no focus and takes no clicks, so a control at the same
// place still gets them.
void Gui::box(const GuiRect& r, std::string_view text, const GuiStyle& style) {
    Impl& m = *impl_;
    if (!m.inPass || m.layoutPass) return;
    m.drawImage(r, style.normal.background, style.border, {1, 1, 1, 1});
    m.drawText(inset(r, style.padding), text, style, style.normal.textColor);
    notLaidOut(m);
    m.record("box", text, r, style, GuiState::Normal);
}

// Adds a fixed gap: width in a horizontal group, height in others and outside a group, where
// parentType() reports Vertical. Negative sizes count as zero.
void Gui::space(float pixels) {
    Impl& m = *impl_;
    if (!m.inPass) return;
    Node n;
    n.kind = "space";
    // Makes the layout take the size from contentW and contentH, there being no text or style to
    // measure.
    n.isSpace = true;
    // Along the group's direction only.
    if (m.parentType() == NodeType::Horizontal) n.contentW = std::max(0.f, pixels);
    else n.contentH = std::max(0.f, pixels);
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return;
    // Recording needs a style and a space has none, so one empty style is built once and reused.
    static const GuiStyle kNone;
    m.record("space", "", m.screenRect(idx), kNone, GuiState::Normal);
}

// A space with no size of its own that asks to stretch along its group's direction. It shares the
// kind "space" with fixed gaps, so the kind alone does not tell them apart when the passes are
// matched.
void Gui::flexibleSpace() {
    Impl& m = *impl_;
    if (!m.inPass) return;
    Node n;
    n.kind = "space";
    n.isSpace = true;
    if (m.parentType() == NodeType::Horizontal) n.stretchW = true;
    else n.stretchH = true;
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return;
    static const GuiStyle kNone;
    m.record("space", "", m.screenRect(idx), kNone, GuiState::Normal);
}

}  // namespace vollary
