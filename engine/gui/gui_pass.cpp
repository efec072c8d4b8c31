/*
 * Builds a tree of nodes in the layout pass, then matches the same sequence of controls against it
 * in a pass that draws, records and handles input. startPass must come first, since it puts the
 * root entry on the stack. The top of that stack gives the parent, clip and scroll shift to
 * whatever is placed or drawn next. The drawing pass also fills a shadow tree and pending lists.
 * settleFocus takes over the pending focusable controls, and moveFocus steers through that settled
 * list.
 */
#include "engine/gui/gui_impl.h"

#include "engine/text/font.h"

namespace vollary {

using namespace gui_detail;

// ---- building and matching nodes ----

void Gui::Impl::startPass() {
    stack.clear();
    windowsOpened = 0;
    // focusable() adds nothing during layout, so the list is emptied only for the pass that fills
    // it.
    if (!layoutPass) {
        navFound = false;
        pendingFocusables.clear();
    }
    // Counting restarts with each pass, so the second control of the same kind and caption gets
    // the same key in layout and in drawing.
    ordinals.clear();
    windowCursor = 0;
    currentWindow.reset();
    // Only layout replaces the nodes; the drawing pass has to find them intact, because match()
    // reads them.
    if (layoutPass) {
        nodes.clear();
        windowRoots.clear();
        Node root;
        root.type = NodeType::Vertical;
        root.kind = "screen";
        nodes.push_back(root);
    }
    if (!layoutPass) {
        shadow.clear();
        shadowWindows.clear();
        Node root;
        root.type = NodeType::Vertical;
        root.kind = "screen";
        shadow.push_back(root);
        mismatched = false;
        pendingInfo.clear();
    }
    // The root has index 0 in both trees, so this one entry serves either pass. Its clip is the
    // whole screen and its type is the one of the root node.
    Open o;
    o.node = 0;
    o.shadow = 0;
    o.clip = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    o.type = NodeType::Vertical;
    stack.push_back(o);
    if (!layoutPass) {
        pendingControls.clear();
        pendingDraw = {};
        pendingDraw.screenWidth = width;
        pendingDraw.screenHeight = height;
    }
}

// Returns the node's index in the layout tree, or -1 if the layout has no match for it. It also
// sets lastPlaced and, when drawing, lastShadow. record() and beginGroup() read these, so they
// must run before another node is placed.
int Gui::Impl::place(Node n) {
    const int idx = match(n);
    lastPlaced = idx;
    if (!layoutPass) {
        const Open& top = stack.back();
        lastShadow = static_cast<int>(shadow.size());
        // The shadow tree takes the node even when it had no match, so it describes what this pass
        // placed. The move has to come after match(), which still reads the node's kind.
        shadow.push_back(std::move(n));
        if (top.shadow >= 0) shadow[static_cast<size_t>(top.shadow)].children.push_back(lastShadow);
        if (idx < 0) mismatched = true;
    }
    return idx;
}

// Layout appends the node to the open group. Drawing takes the group's next child in order and
// compares only the kind. If label, button were laid out and label, label arrive, the second label
// gets -1 and so does everything after it in that group.
int Gui::Impl::match(Node& n) {
    Open& top = stack.back();
    if (layoutPass) {
        const int idx = static_cast<int>(nodes.size());
        nodes.push_back(n);
        // The parent is looked up by index after the push, because growing the vector can move the
        // nodes.
        nodes[static_cast<size_t>(top.node)].children.push_back(idx);
        return idx;
    }
    // After one difference the positions no longer line up, so the group stays unmatched to its
    // end.
    if (top.broken || top.node < 0) return -1;
    const Node& parent = nodes[static_cast<size_t>(top.node)];
    if (top.cursor >= parent.children.size()) {
        top.broken = true;
        return -1;
    }
    const int idx = parent.children[top.cursor];
    if (nodes[static_cast<size_t>(idx)].kind != n.kind) {
        top.broken = true;
        return -1;
    }
    ++top.cursor;
    return idx;
}

// Turns a layout rectangle into a screen one by taking off the scroll shift of the open group. An
// unmatched node gives an empty rectangle at the origin.
GuiRect Gui::Impl::screenRect(int idx) const {
    if (idx < 0) return {};
    GuiRect r = nodes[static_cast<size_t>(idx)].rect;
    r.x -= stack.back().shift.x;
    r.y -= stack.back().shift.y;
    return r;
}

// Builds a key from window, kind, caption and a running number. The second "OK" button of window 2
// gives the parts 2, button, OK and 1; outside a window the first part is -1. Each call uses up a
// number, so call it once per control in a pass, and in the same order in both passes.
std::string Gui::Impl::keyFor(std::string_view kind, std::string_view caption) {
    std::string base = std::to_string(currentWindow.value_or(-1));
    base += '\x1f';
    base += kind;
    base += '\x1f';
    base += caption;
    const int ord = ordinals[base]++;
    base += '\x1f';
    base += std::to_string(ord);
    return base;
}

Node Gui::Impl::leafFor(std::string_view kind, const GuiStyle& style, const GuiOptions& opt) {
    Node n;
    n.kind = std::string(kind);
    n.margin = style.margin;
    n.padding = style.padding;
    // A positive option beats the style. With opt.width 0 and a style's fixedWidth of 120 the node
    // is 120 wide.
    n.fixedW = opt.width > 0 ? opt.width : style.fixedWidth;
    n.fixedH = opt.height > 0 ? opt.height : style.fixedHeight;
    // A fixed size beats stretching, even if the options ask to expand.
    n.stretchW = opt.expandWidth.value_or(style.stretchWidth) && n.fixedW <= 0;
    n.stretchH = opt.expandHeight.value_or(style.stretchHeight) && n.fixedH <= 0;
    n.font = style.font;
    n.fontSize = style.effectiveFontSize();
    n.wordWrap = style.wordWrap;
    n.styleMarginBottom = style.margin.bottom;
    return n;
}

// ---- drawing ----

void Gui::Impl::drawImage(const GuiRect& r, const ImageHandle& img, const GuiEdges& border, glm::vec4 colour) {
    if (!img) return;
    GuiDrawCommand c;
    c.kind = GuiDrawCommand::Kind::Image;
    c.rect = r;
    c.clip = stack.back().clip;
    c.image = img;
    c.border = border;
    c.colour = colour;
    pendingDraw.commands.push_back(std::move(c));
}

void Gui::Impl::drawSolid(const GuiRect& r, glm::vec4 colour) {
    // An Image command with no image set: the colour alone describes the fill.
    GuiDrawCommand c;
    c.kind = GuiDrawCommand::Kind::Image;
    c.rect = r;
    c.clip = stack.back().clip;
    c.colour = colour;
    pendingDraw.commands.push_back(std::move(c));
}

// Draws the wrapped lines as one block placed by the style's alignment, and returns the right end
// and top of the last line. With content at y 10, height 60 and two lines of 20, a middle block
// starts at 20 and a lower one at 30.
glm::vec2 Gui::Impl::drawText(const GuiRect& content, std::string_view text, const GuiStyle& style, glm::vec4 colour) {
    const Font& f = Font::get(style.font);
    const float px = static_cast<float>(style.effectiveFontSize());
    const float lh = f.lineHeight(px);
    // Zero is the width passed when wrapping is off, so a very narrow box is held to at least one
    // pixel to keep it wrapping.
    const auto lines = f.wrap(text, px, style.wordWrap ? std::max(1.f, content.w) : 0.f);
    const float total = static_cast<float>(lines.size()) * lh;
    float y = content.y;
    const int row = alignmentRow(style.alignment), col = alignmentColumn(style.alignment);
    if (row == 1) y = content.y + (content.h - total) * 0.5f;
    else if (row == 2) y = content.bottom() - total;
    y = std::round(y);
    glm::vec2 end{content.x, y};
    for (const auto& line : lines) {
        float x = content.x;
        if (col == 1) x = content.x + (content.w - line.width) * 0.5f;
        else if (col == 2) x = content.right() - line.width;
        x = std::round(x);
        GuiDrawCommand c;
        c.kind = GuiDrawCommand::Kind::Text;
        c.rect = {x, y, line.width, lh};
        c.clip = stack.back().clip;
        c.colour = colour;
        c.text = std::string(text.substr(line.begin, line.end - line.begin));
        c.font = style.font;
        c.fontSize = style.effectiveFontSize();
        c.baseline = y + std::round(f.ascent(px));
        // An empty line gives no command, but it still moves y and the returned end down.
        if (!c.text.empty()) pendingDraw.commands.push_back(std::move(c));
        end = {x + line.width, y};
        y += lh;
    }
    return end;
}

GuiControlRecord& Gui::Impl::record(std::string_view kind, std::string_view text, const GuiRect& r,
                                    const GuiStyle& style, GuiState state) {
    GuiControlRecord c;
    c.kind = std::string(kind);
    c.text = std::string(text);
    c.rect = r;
    c.window = currentWindow;
    c.styleName = style.name;
    // The style's own number, so 0 (the default size) stays 0 here, while drawing uses
    // effectiveFontSize().
    c.fontSize = style.fontSize;
    c.fixedWidth = style.fixedWidth;
    c.fixedHeight = style.fixedHeight;
    c.padding = style.padding;
    c.margin = style.margin;
    c.border = style.border;
    c.alignment = style.alignment;
    c.textColor = style.state(state).textColor;
    pendingControls.push_back(std::move(c));
    // Added in step with pendingControls, so equal indices belong together. A window has no shadow
    // index here and counts as placed; another control counts as placed only if the layout had a
    // node for it.
    pendingInfo.push_back(
        {kind == "window" ? -1 : lastShadow, stack.back().shift, kind == "window" || lastPlaced >= 0});
    return pendingControls.back();
}

// Returns true in the frame a control is clicked or activated by key. The press claims activeKey
// and the release must happen over the same control: press on A, slide to B and release, and
// neither is clicked.
bool Gui::Impl::interact(const std::string& key, const GuiRect& r, bool enabled, bool& hover, bool& isActive) {
    hover = false;
    isActive = false;
    if (!enabled) return false;
    const bool over = pointerIn(r);
    // Only a press that nobody has claimed is taken, so where controls overlap the first one asked
    // gets it.
    if (pressed && over && activeKey.empty()) activeKey = key;
    // Testing pressed as well shows the control as active even if press and release fall in one
    // frame.
    isActive = activeKey == key && (held || pressed);
    // While one control holds the press, the others show no hover.
    hover = over && (activeKey.empty() || activeKey == key);
    if (keyActivates(key)) return true;
    return released && !cancelled && activeKey == key && over && !dragging;
}

// ---- keyboard and controller focus ----

bool Gui::Impl::focusable(const std::string& key, std::string_view kind, const GuiRect& r) {
    if (layoutPass) return false;
    // Listed whether focused or not, since moveFocus() needs all candidates. windowsOpened tags
    // the control with its window for defaultFocus().
    pendingFocusables.push_back({key, std::string(kind), r, windowsOpened});
    const bool focused = navShown && key == navKey;
    if (!focused) return false;
    navFound = true;
    // A control that the focus moved to inside a scroll view is scrolled into view next frame.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        // The search goes from the innermost group outwards and stops at the first scroll view, so
        // outer ones are not moved.
        if (it->type != NodeType::Scroll) continue;
        const GuiRect& v = it->viewRect;
        glm::vec2 by{0.f};
        if (r.y < v.y) by.y = r.y - v.y;
        else if (r.bottom() > v.bottom()) by.y = std::min(r.bottom() - v.bottom(), r.y - v.y);
        if (r.x < v.x) by.x = r.x - v.x;
        else if (r.right() > v.right()) by.x = std::min(r.right() - v.right(), r.x - v.x);
        if (by != glm::vec2(0.f)) {
            revealKey = it->key;
            revealBy = by;
        }
        break;
    }
    return true;
}

bool Gui::Impl::keyActivates(const std::string& key) const {
    // settleFocus() sets screenAge back to 0 when the set of controls changes, so a key press
    // cannot activate anything on a screen that has only just appeared.
    return navActivate && navShown && key == navKey && screenAge >= Gui::kFocusSettleSeconds;
}

// The ring lies outside the control and grows with the font. At size 28 the thickness is 2 and the
// gap 1, so a 100 by 40 control gets a frame of 106 by 46.
void Gui::Impl::drawFocusRing(const GuiRect& r, const GuiStyle& style) {
    const float t = std::max(2.f, std::round(static_cast<float>(style.effectiveFontSize()) / 14.f));
    const float gap = std::max(1.f, std::round(t / 2));
    const GuiRect o{r.x - gap - t, r.y - gap - t, r.w + 2 * (gap + t), r.h + 2 * (gap + t)};
    // Dark outside, light inside: visible on light and dark panels alike.
    const glm::vec4 outer{0.05f, 0.07f, 0.12f, 1.f}, inner = Gui::kFocusColour;
    // The side bars are shortened by the top and bottom bars, so no corner is painted twice.
    auto frame = [&](const GuiRect& f, float w, glm::vec4 c) {
        drawSolid({f.x, f.y, f.w, w}, c);
        drawSolid({f.x, f.bottom() - w, f.w, w}, c);
        drawSolid({f.x, f.y + w, w, f.h - 2 * w}, c);
        drawSolid({f.right() - w, f.y + w, w, f.h - 2 * w}, c);
    };
    // The dark frame must come first: the light one then covers all of it but the outermost pixel.
    frame(o, t + 1, outer);
    frame({o.x + 1, o.y + 1, o.w - 2, o.h - 2}, t, inner);
}

namespace {
using Focusable = Gui::Impl::Focusable;
using NavMove = Gui::Impl::NavMove;

// The nearest control in a direction from `from`: the nearest row (or column) that way first, then
// on it the control nearest across. Left and right stay on the row.
int nearestToward(const std::vector<Focusable>& list, int from, NavMove move) {
    const GuiRect& c = list[static_cast<size_t>(from)].rect;
    const bool vertical = move == NavMove::Up || move == NavMove::Down;
    struct Candidate {
        int index;
        float along, across;
    };
    std::vector<Candidate> ahead;
    for (size_t i = 0; i < list.size(); ++i) {
        if (static_cast<int>(i) == from) continue;
        const GuiRect& r = list[i].rect;
        float along = 0, across = 0, centres = 0;
        if (vertical) {
            along = move == NavMove::Down ? r.y - c.bottom() : c.y - r.bottom();
            centres = move == NavMove::Down ? r.center().y - c.center().y : c.center().y - r.center().y;
            across = std::fabs(r.center().x - c.center().x);
        } else {
            along = move == NavMove::Right ? r.x - c.right() : c.x - r.right();
            centres = move == NavMove::Right ? r.center().x - c.center().x : c.center().x - r.center().x;
            // Left and right accept only controls whose vertical extent overlaps or touches the
            // current one.
            if (std::max({0.f, r.y - c.bottom(), c.y - r.bottom()}) > 0) continue;
            across = std::fabs(r.center().y - c.center().y);
        }
        // The centre must lie more than a pixel further that way, which drops controls behind or
        // level with the current one. Overlapping ones may stay, with their negative distance
        // raised to 0.
        if (centres <= 1) continue;
        ahead.push_back({static_cast<int>(i), std::max(0.f, along), across});
    }
    if (ahead.empty()) return -1;
    float nearest = ahead.front().along;
    for (const Candidate& k : ahead) nearest = std::min(nearest, k.along);
    // Controls at nearly the same distance count as one row or column. Going down from a control
    // 40 high with others 10, 25 and 60 below, the band ends at 30, so the first two compete on
    // sideways distance and the third is out.
    const float band = nearest + (vertical ? c.h : c.w) * 0.5f;
    int best = -1;
    float bestAcross = 0, bestAlong = 0;
    for (const Candidate& k : ahead) {
        if (k.along > band) continue;
        // An equal sideways distance goes to the nearer control, and a full tie to the one listed
        // first.
        if (best < 0 || k.across < bestAcross || (k.across == bestAcross && k.along < bestAlong)) {
            best = k.index;
            bestAcross = k.across;
            bestAlong = k.along;
        }
    }
    return best;
}

int indexOf(const std::vector<Focusable>& list, const std::string& key) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].key == key) return static_cast<int>(i);
    return -1;
}

// The first control of the topmost window (the last one drawn that has any), else the first one.
int defaultFocus(const std::vector<Focusable>& list) {
    if (list.empty()) return -1;
    const int top = list.back().window;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].window == top) return static_cast<int>(i);
    return 0;
}
}  // namespace

// Applies the frame's one move to the settled list. If navKey is not in that list, the move is
// spent on choosing a starting control.
void Gui::Impl::moveFocus() {
    if (!navShown || focusables.empty()) return;
    int at = indexOf(focusables, navKey);
    if (at < 0) {
        // A text field the pointer chose keeps the focus it has; else the screen's first control.
        at = focusKey.empty() ? -1 : indexOf(focusables, focusKey);
        if (at < 0) at = defaultFocus(focusables);
        navKey = focusables[static_cast<size_t>(at)].key;
        return;  // the first key shows where the focus is
    }
    const std::string& kind = focusables[static_cast<size_t>(at)].kind;
    if (kind == "slider" && (navMove == NavMove::Left || navMove == NavMove::Right)) {
        // The slider uses the step itself, so the focus stays where it is.
        sliderStep = navMove == NavMove::Left ? -1 : 1;
        return;
    }
    if (kind == "textfield" && (navMove == NavMove::Left || navMove == NavMove::Right)) return;  // the caret's keys
    const int n = static_cast<int>(focusables.size());
    int to = -1;
    switch (navMove) {
        case NavMove::None:
            return;
        case NavMove::Next:
            to = (at + 1) % n;
            break;
        case NavMove::Previous:
            // Adding n keeps the remainder from going negative: from 0 of 5 this gives 4.
            to = (at + n - 1) % n;
            break;
        case NavMove::Up:
        case NavMove::Left:
            to = nearestToward(focusables, at, navMove);
            // Up and Down fall back to list order, wrapping at the ends, when nothing lies that
            // way. Left and Right then leave the focus alone.
            if (to < 0 && navMove == NavMove::Up) to = (at + n - 1) % n;
            break;
        case NavMove::Down:
        case NavMove::Right:
            to = nearestToward(focusables, at, navMove);
            if (to < 0 && navMove == NavMove::Down) to = (at + 1) % n;
            break;
    }
    if (to < 0) return;
    if (focusKey == navKey) focusKey.clear();  // a text field left by the keys stops taking text
    navKey = focusables[static_cast<size_t>(to)].key;
}

// Takes over the focusable controls of the pass just drawn, so it belongs after that pass and
// before the next startPass(), which resets navFound.
void Gui::Impl::settleFocus() {
    focusables = std::move(pendingFocusables);
    pendingFocusables.clear();
    std::string signature;
    // Joins all keys in order, so a control that is added, removed or moved in the list restarts
    // the screen's age.
    for (const Focusable& f : focusables) signature += f.key + '\x1e';
    if (signature != screenSignature) {
        screenSignature = std::move(signature);
        screenAge = 0;
    }
    if (!navShown) return;
    // The focused control was not seen in this pass, so the focus goes to the default one, or to
    // an empty key if nothing can take it.
    if (!navFound) {
        const int d = defaultFocus(focusables);
        navKey = d >= 0 ? focusables[static_cast<size_t>(d)].key : std::string();
    }
}

// ---- groups ----

void Gui::Impl::beginGroup(NodeType type, std::string_view kind, const GuiStyle* style, const GuiOptions& opt) {
    // Groups fill the width but not the height unless the options say otherwise. Only the margin
    // and padding come from the style, not its fixed sizes.
    Node n;
    n.type = type;
    n.kind = std::string(kind);
    if (style) {
        n.margin = style->margin;
        n.padding = style->padding;
    }
    n.fixedW = opt.width;
    n.fixedH = opt.height;
    n.stretchW = opt.expandWidth.value_or(true) && n.fixedW <= 0;
    n.stretchH = opt.expandHeight.value_or(false) && n.fixedH <= 0;
    n.heightSetByOptions = opt.expandHeight.has_value();
    const int idx = place(std::move(n));
    Open o;
    o.node = idx;
    o.shadow = layoutPass ? -1 : lastShadow;
    // A group without a layout node starts out broken, so its children are unmatched too.
    o.broken = idx < 0;
    o.window = stack.back().window;
    o.clip = stack.back().clip;
    o.shift = stack.back().shift;
    o.type = type;
    // Drawn before the entry is pushed, so the background lies behind the children and uses the
    // parent's clip and shift.
    if (!layoutPass && idx >= 0 && style) {
        const GuiRect r = screenRect(idx);
        drawImage(r, style->normal.background, style->border, {1, 1, 1, 1});
    }
    stack.push_back(o);
}

void Gui::Impl::endGroup(NodeType type) {
    if (stack.size() <= 1 || stack.back().type != type) return;  // unbalanced: ignore
    // The open entry holds an index for each tree, and each pass must update the one it is
    // filling.
    const int idx = layoutPass ? stack.back().node : stack.back().shadow;
    stack.pop_back();
    // A group stretches in height when something inside it does, unless told otherwise.
    std::vector<Node>& t = layoutPass ? nodes : shadow;
    if (idx >= 0) {
        Node& n = t[static_cast<size_t>(idx)];
        // Inner groups end first, so a stretching child passes its wish up through nested vertical
        // groups. A fixed height or an explicit expandHeight stops it here.
        if (n.fixedH <= 0 && !n.heightSetByOptions && type == NodeType::Vertical)
            for (int c : n.children) n.stretchH = n.stretchH || t[static_cast<size_t>(c)].stretchH;
    }
}

}  // namespace vollary
