/*
 * Builds the GUI as a tree of nodes in a layout pass, then, in other passes, pairs each call with
 * its laid-out node by order and kind. A stack of open groups carries the current parent, cursor,
 * clip and shift. Passes other than layout also build a second tree, shadow, from what was
 * actually placed, and collect control records and draw commands in pending lists. startPass must
 * run first, because placing, drawing and recording read stack.back().
 */
#include "engine/gui/gui_impl.h"

#include "engine/text/font.h"

namespace vollary {

using namespace gui_detail;

// ---- building and matching nodes ----

void Gui::Impl::startPass() {
    stack.clear();
    // Restarting the ordinals makes the same sequence of calls produce the same keys in every
    // pass.
    ordinals.clear();
    windowCursor = 0;
    currentWindow.reset();
    if (layoutPass) {
        nodes.clear();
        windowRoots.clear();
        Node root;
        root.type = NodeType::Vertical;
        root.kind = "screen";
        nodes.push_back(root);
    }
    if (!layoutPass) {
        // nodes is left alone here because match compares against it; only the shadow tree starts
        // over.
        shadow.clear();
        shadowWindows.clear();
        Node root;
        root.type = NodeType::Vertical;
        root.kind = "screen";
        shadow.push_back(root);
        mismatched = false;
        pendingInfo.clear();
    }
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

int Gui::Impl::place(Node n) {
    // match must come first: it reads n, which is moved into shadow below.
    const int idx = match(n);
    lastPlaced = idx;
    if (!layoutPass) {
        const Open& top = stack.back();
        lastShadow = static_cast<int>(shadow.size());
        shadow.push_back(std::move(n));
        if (top.shadow >= 0) shadow[static_cast<size_t>(top.shadow)].children.push_back(lastShadow);
        // An unmatched node has still entered shadow, so that tree stays complete while mismatched
        // records that the layout no longer fits.
        if (idx < 0) mismatched = true;
    }
    return idx;
}

// During layout the node is appended under the open group. Afterwards the group's cursor walks its
// children in order: if layout saw label, button and this pass sends label, toggle, the label
// matches and the toggle gets -1. The group is then broken, so its later children also get -1
// instead of pairing with the wrong rectangles.
int Gui::Impl::match(Node& n) {
    Open& top = stack.back();
    if (layoutPass) {
        const int idx = static_cast<int>(nodes.size());
        nodes.push_back(n);
        nodes[static_cast<size_t>(top.node)].children.push_back(idx);
        return idx;
    }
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

GuiRect Gui::Impl::screenRect(int idx) const {
    if (idx < 0) return {};
    GuiRect r = nodes[static_cast<size_t>(idx)].rect;
    r.x -= stack.back().shift.x;
    r.y -= stack.back().shift.y;
    return r;
}

// Identifies a control by window, kind, caption and occurrence. Two "OK" buttons in one window
// share a base and get ordinals 0 and 1; the separator keeps neighbouring fields from running
// together.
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
    n.fixedW = opt.width > 0 ? opt.width : style.fixedWidth;
    n.fixedH = opt.height > 0 ? opt.height : style.fixedHeight;
    // A fixed width wins even over an explicit expandWidth of true; height follows the same rule.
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
    GuiDrawCommand c;
    c.kind = GuiDrawCommand::Kind::Image;
    c.rect = r;
    c.clip = stack.back().clip;
    c.colour = colour;
    pendingDraw.commands.push_back(std::move(c));
}

glm::vec2 Gui::Impl::drawText(const GuiRect& content, std::string_view text, const GuiStyle& style, glm::vec4 colour) {
    const Font& f = Font::get(style.font);
    const float px = static_cast<float>(style.effectiveFontSize());
    const float lh = f.lineHeight(px);
    // The width is kept at 1 or more because 0 is what is passed when wrapping is off.
    const auto lines = f.wrap(text, px, style.wordWrap ? std::max(1.f, content.w) : 0.f);
    const float total = static_cast<float>(lines.size()) * lh;
    float y = content.y;
    const int row = alignmentRow(style.alignment), col = alignmentColumn(style.alignment);
    // With content 40 high and two 15-pixel lines, the block starts 5 below the top.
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
        // A blank line adds no command, yet end and y still move on.
        if (!c.text.empty()) pendingDraw.commands.push_back(std::move(c));
        end = {x + line.width, y};
        y += lh;
    }
    return end;
}

// The returned reference lasts only until the next record call, which may reallocate
// pendingControls. Each record also adds one pendingInfo entry, so both lists share their indices.
GuiControlRecord& Gui::Impl::record(std::string_view kind, std::string_view text, const GuiRect& r,
                                    const GuiStyle& style, GuiState state) {
    GuiControlRecord c;
    c.kind = std::string(kind);
    c.text = std::string(text);
    c.rect = r;
    c.window = currentWindow;
    c.styleName = style.name;
    // Recorded unresolved: 0 means the style leaves the size to the default.
    c.fontSize = style.fontSize;
    c.fixedWidth = style.fixedWidth;
    c.fixedHeight = style.fixedHeight;
    c.padding = style.padding;
    c.margin = style.margin;
    c.border = style.border;
    c.alignment = style.alignment;
    c.textColor = style.state(state).textColor;
    pendingControls.push_back(std::move(c));
    pendingInfo.push_back(
        {kind == "window" ? -1 : lastShadow, stack.back().shift, kind == "window" || lastPlaced >= 0});
    return pendingControls.back();
}

// A press claims activeKey for the control under the pointer, and a click is reported only when
// the release lands on that same control. Pressing A, sliding to B and releasing clicks neither: B
// does not own the key and A is not under the pointer.
bool Gui::Impl::interact(const std::string& key, const GuiRect& r, bool enabled, bool& hover, bool& isActive) {
    hover = false;
    isActive = false;
    if (!enabled) return false;
    const bool over = pointerIn(r);
    if (pressed && over && activeKey.empty()) activeKey = key;
    isActive = activeKey == key && (held || pressed);
    hover = over && (activeKey.empty() || activeKey == key);
    return released && !cancelled && activeKey == key && over && !dragging;
}

// ---- groups ----

void Gui::Impl::beginGroup(NodeType type, std::string_view kind, const GuiStyle* style, const GuiOptions& opt) {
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
    // A group without a matched node starts broken, so nothing inside it can match either.
    o.broken = idx < 0;
    o.window = stack.back().window;
    o.clip = stack.back().clip;
    o.shift = stack.back().shift;
    o.type = type;
    if (!layoutPass && idx >= 0 && style) {
        const GuiRect r = screenRect(idx);
        drawImage(r, style->normal.background, style->border, {1, 1, 1, 1});
    }
    stack.push_back(o);
}

void Gui::Impl::endGroup(NodeType type) {
    // The size check also keeps the root entry, which stack.back() relies on.
    if (stack.size() <= 1 || stack.back().type != type) return;  // unbalanced: ignore
    const int idx = layoutPass ? stack.back().node : stack.back().shadow;
    stack.pop_back();
    // A group stretches in height when something inside it does, unless told otherwise.
    std::vector<Node>& t = layoutPass ? nodes : shadow;
    // Groups close from the inside out, so stretching climbs through nested vertical groups one
    // level at a time. A fixed height or an expandHeight option blocks it: expandHeight false
    // stays false even around a stretching child.
    if (idx >= 0) {
        Node& n = t[static_cast<size_t>(idx)];
        if (n.fixedH <= 0 && !n.heightSetByOptions && type == NodeType::Vertical)
            for (int c : n.children) n.stretchH = n.stretchH || t[static_cast<size_t>(c)].stretchH;
    }
}

}  // namespace vollary
