#include "engine/gui/gui.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/input/input.h"

namespace vollary {
namespace {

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

float ceilPx(float v) { return std::ceil(v - 1e-3f); }

float textWidth(const Node& n) {
    if (!n.hasText) return n.contentW;
    return ceilPx(Font::get(n.font).measure(n.text, static_cast<float>(n.fontSize)).width);
}

// Widest word of the text: a word-wrapped text is never narrower.
float longestWord(const Node& n) {
    const Font& f = Font::get(n.font);
    float best = 0;
    size_t start = 0;
    const std::string_view t = n.text;
    while (start <= t.size()) {
        size_t end = t.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = t.size();
        best = std::max(best, f.measureLine(t.substr(start, end - start), static_cast<float>(n.fontSize)));
        start = end + 1;
    }
    return ceilPx(best);
}

float textHeight(const Node& n, float contentWidth) {
    if (!n.hasText) return n.contentH;
    const Font& f = Font::get(n.font);
    const auto lines = f.wrap(n.text, static_cast<float>(n.fontSize), n.wordWrap ? std::max(1.f, contentWidth) : 0.f);
    return ceilPx(static_cast<float>(lines.size()) * f.lineHeight(static_cast<float>(n.fontSize)));
}

GuiRect intersect(const GuiRect& a, const GuiRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

GuiRect inset(const GuiRect& r, const GuiEdges& e) {
    return {r.x + static_cast<float>(e.left), r.y + static_cast<float>(e.top), r.w - static_cast<float>(e.horizontal()),
            r.h - static_cast<float>(e.vertical())};
}

}  // namespace

struct Gui::Impl {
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

    // Interaction carried across frames.
    std::string activeKey;  // the control the pointer went down on
    std::string focusKey;   // the focused text field
    bool focusClaimed = false;
    bool focusSeen = false;  // the focused field was drawn this frame
    std::string dragKey;    // the scroll view the pointer went down in
    glm::vec2 dragStart{0.f}, dragStartOffset{0.f};
    bool dragging = false;  // moved past the threshold: no clicks on release
    bool textApplied = false;

    // ---- skins ----
    GuiSkin defaultSkin = makeDefaultSkin();
    std::map<std::string, std::unique_ptr<GuiSkin>, std::less<>> skins;
    GuiSkin* current = nullptr;

    // ---- layout tree of this frame (built in the layout pass, read in the draw pass) ----
    std::vector<Node> nodes;
    std::vector<int> windowRoots;  // window nodes in call order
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
    void startPass() {
        stack.clear();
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

    NodeType parentType() const { return stack.empty() ? NodeType::Vertical : stack.back().type; }

    // Layout pass: adds a node under the open group. Draw pass: the matching node, or -1.
    int place(Node n) {
        const int idx = match(n);
        lastPlaced = idx;
        if (!layoutPass) {
            const Open& top = stack.back();
            lastShadow = static_cast<int>(shadow.size());
            shadow.push_back(std::move(n));
            if (top.shadow >= 0) shadow[static_cast<size_t>(top.shadow)].children.push_back(lastShadow);
            if (idx < 0) mismatched = true;
        }
        return idx;
    }

    int match(Node& n) {
        Open& top = stack.back();
        if (layoutPass) {
            const int idx = static_cast<int>(nodes.size());
            nodes.push_back(n);
            nodes[static_cast<size_t>(top.node)].children.push_back(idx);
            return idx;
        }
        if (top.broken || top.node < 0) return -1;
        const Node& parent = nodes[static_cast<size_t>(top.node)];
        if (top.cursor >= parent.children.size()) { top.broken = true; return -1; }
        const int idx = parent.children[top.cursor];
        if (nodes[static_cast<size_t>(idx)].kind != n.kind) { top.broken = true; return -1; }
        ++top.cursor;
        return idx;
    }

    // The laid-out rectangle of a node as it stands on the screen now.
    GuiRect screenRect(int idx) const {
        if (idx < 0) return {};
        GuiRect r = nodes[static_cast<size_t>(idx)].rect;
        r.x -= stack.back().shift.x;
        r.y -= stack.back().shift.y;
        return r;
    }

    std::string keyFor(std::string_view kind, std::string_view caption) {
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

    Node leafFor(std::string_view kind, const GuiStyle& style, const GuiOptions& opt) {
        Node n;
        n.kind = std::string(kind);
        n.margin = style.margin;
        n.padding = style.padding;
        n.fixedW = opt.width > 0 ? opt.width : style.fixedWidth;
        n.fixedH = opt.height > 0 ? opt.height : style.fixedHeight;
        n.stretchW = opt.expandWidth.value_or(style.stretchWidth) && n.fixedW <= 0;
        n.stretchH = opt.expandHeight.value_or(style.stretchHeight) && n.fixedH <= 0;
        n.font = style.font;
        n.fontSize = style.effectiveFontSize();
        n.wordWrap = style.wordWrap;
        n.styleMarginBottom = style.margin.bottom;
        return n;
    }

    bool pointerIn(const GuiRect& r) const { return r.contains(pointer) && stack.back().clip.contains(pointer); }

    // ---- drawing ----
    void drawImage(const GuiRect& r, const ImageHandle& img, const GuiEdges& border, glm::vec4 colour) {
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
    void drawSolid(const GuiRect& r, glm::vec4 colour) {
        GuiDrawCommand c;
        c.kind = GuiDrawCommand::Kind::Image;
        c.rect = r;
        c.clip = stack.back().clip;
        c.colour = colour;
        pendingDraw.commands.push_back(std::move(c));
    }
    // Draws text in the content rectangle by the style's alignment; returns the end of the last line.
    glm::vec2 drawText(const GuiRect& content, std::string_view text, const GuiStyle& style, glm::vec4 colour) {
        const Font& f = Font::get(style.font);
        const float px = static_cast<float>(style.effectiveFontSize());
        const float lh = f.lineHeight(px);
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
            if (!c.text.empty()) pendingDraw.commands.push_back(std::move(c));
            end = {x + line.width, y};
            y += lh;
        }
        return end;
    }

    GuiControlRecord& record(std::string_view kind, std::string_view text, const GuiRect& r, const GuiStyle& style,
                             GuiState state) {
        GuiControlRecord c;
        c.kind = std::string(kind);
        c.text = std::string(text);
        c.rect = r;
        c.window = currentWindow;
        c.styleName = style.name;
        c.fontSize = style.fontSize;
        c.fixedWidth = style.fixedWidth;
        c.fixedHeight = style.fixedHeight;
        c.padding = style.padding;
        c.margin = style.margin;
        c.border = style.border;
        c.alignment = style.alignment;
        c.textColor = style.state(state).textColor;
        pendingControls.push_back(std::move(c));
        pendingInfo.push_back({kind == "window" ? -1 : lastShadow, stack.back().shift, kind == "window" || lastPlaced >= 0});
        return pendingControls.back();
    }

    // The state of a pressable control; handles press and release. Returns true on a click.
    bool interact(const std::string& key, const GuiRect& r, bool enabled, bool& hover, bool& isActive) {
        hover = false;
        isActive = false;
        if (!enabled) return false;
        const bool over = pointerIn(r);
        if (pressed && over && activeKey.empty()) activeKey = key;
        isActive = activeKey == key && (held || pressed);
        hover = over && (activeKey.empty() || activeKey == key);
        return released && !cancelled && activeKey == key && over && !dragging;
    }

    // ---- layout ----
    static float gapBetween(int a, int b) { return static_cast<float>(std::max(a, b)); }

    void calcWidth(int idx) {
        std::vector<Node>& T = *tree;
        Node& n = T[static_cast<size_t>(idx)];
        for (int c : n.children) calcWidth(c);
        float w = 0, minW = -1;
        switch (n.type) {
            case NodeType::Leaf:
                if (n.columns > 0) {
                    const float cols = static_cast<float>(n.columns);
                    w = n.cellW * cols + n.gapX * (cols - 1);
                } else {
                    w = textWidth(n) + static_cast<float>(n.padding.horizontal());
                    if (n.hasText && n.wordWrap) minW = longestWord(n) + static_cast<float>(n.padding.horizontal());
                }
                break;
            case NodeType::Vertical:
            case NodeType::Window:
            case NodeType::Scroll:
                minW = 0;
                for (int c : n.children) {
                    const Node& ch = T[static_cast<size_t>(c)];
                    w = std::max(w, ch.prefW + static_cast<float>(ch.margin.horizontal()));
                    minW = std::max(minW, ch.minW + static_cast<float>(ch.margin.horizontal()));
                }
                w += static_cast<float>(n.padding.horizontal());
                minW += static_cast<float>(n.padding.horizontal());
                if (n.type == NodeType::Scroll) minW = static_cast<float>(n.padding.horizontal());
                break;
            case NodeType::Horizontal: {
                const Node* prev = nullptr;
                minW = 0;
                for (int c : n.children) {
                    const Node& ch = T[static_cast<size_t>(c)];
                    const float gap = prev ? gapBetween(prev->margin.right, ch.margin.left) : static_cast<float>(ch.margin.left);
                    w += ch.prefW + gap;
                    minW += ch.minW + gap;
                    prev = &ch;
                }
                if (prev) {
                    w += static_cast<float>(prev->margin.right);
                    minW += static_cast<float>(prev->margin.right);
                }
                w += static_cast<float>(n.padding.horizontal());
                minW += static_cast<float>(n.padding.horizontal());
                break;
            }
        }
        n.prefW = n.fixedW > 0 ? n.fixedW : w;
        n.minW = n.fixedW > 0 ? n.fixedW : minW >= 0 ? std::min(minW, n.prefW) : n.prefW;
    }

    void setWidth(int idx, float x, float w) {
        std::vector<Node>& T = *tree;
        Node& n = T[static_cast<size_t>(idx)];
        n.rect.x = x;
        n.rect.w = std::max(0.f, w);
        const float x0 = x + static_cast<float>(n.padding.left);
        const float inner = std::max(0.f, n.rect.w - static_cast<float>(n.padding.horizontal()));
        if (n.type == NodeType::Leaf && n.columns > 0 && n.stretchW) {
            const float cols = static_cast<float>(n.columns);
            n.cellW = std::max(0.f, (n.rect.w - n.gapX * (cols - 1)) / cols);
        }
        if (n.type == NodeType::Vertical || n.type == NodeType::Window || n.type == NodeType::Scroll) {
            float avail = inner;
            if (n.type == NodeType::Scroll) {
                // Contents as wide as the view, or wider when they cannot be narrower.
                float need = 0;
                for (int c : n.children) {
                    const Node& ch = T[static_cast<size_t>(c)];
                    need = std::max(need, ch.minW + static_cast<float>(ch.margin.horizontal()));
                }
                avail = std::max(inner, need);
                n.scrollContentW = avail;
            }
            for (int c : n.children) {
                Node& ch = T[static_cast<size_t>(c)];
                const float room = std::max(0.f, avail - static_cast<float>(ch.margin.horizontal()));
                const float cw = ch.fixedW > 0 ? ch.fixedW : ch.stretchW ? room : std::min(ch.prefW, room);
                if (ch.kind == "toggle" && ch.wordWrap && ch.hasText && ch.fixedW > 0)
                    ch.besideW = std::max(1.f, room - static_cast<float>(ch.padding.horizontal()));
                setWidth(c, x0 + static_cast<float>(ch.margin.left), cw);
            }
        } else if (n.type == NodeType::Horizontal) {
            std::vector<float> ws;
            float total = 0, stretchCount = 0, shrinkable = 0, give = 0;
            const Node* prev = nullptr;
            for (int c : n.children) {
                const Node& ch = T[static_cast<size_t>(c)];
                ws.push_back(ch.prefW);
                total += ch.prefW + (prev ? gapBetween(prev->margin.right, ch.margin.left) : static_cast<float>(ch.margin.left));
                if (ch.stretchW && ch.fixedW <= 0) stretchCount += 1;
                if (ch.fixedW <= 0 && !ch.isSpace) give += ch.prefW - ch.minW;
                prev = &ch;
            }
            if (prev) total += static_cast<float>(prev->margin.right);
            const float extra = inner - total;
            // Too wide: first down to the narrowest each child can be, then all alike.
            float over = -extra;
            const float k = extra < 0 && give > 0 ? std::min(1.f, over / give) : 0.f;
            for (size_t i = 0; i < n.children.size(); ++i) {
                const Node& ch = T[static_cast<size_t>(n.children[i])];
                if (extra > 0 && stretchCount > 0 && ch.stretchW && ch.fixedW <= 0) ws[i] += extra / stretchCount;
                if (k > 0 && ch.fixedW <= 0 && !ch.isSpace) ws[i] -= (ch.prefW - ch.minW) * k;
                if (ch.fixedW <= 0 && !ch.isSpace) shrinkable += ws[i];
            }
            over -= give * k;
            if (extra < 0 && over > 0.01f && shrinkable > 0)
                for (size_t i = 0; i < n.children.size(); ++i) {
                    const Node& ch = T[static_cast<size_t>(n.children[i])];
                    if (ch.fixedW <= 0 && !ch.isSpace) ws[i] = std::max(0.f, ws[i] * std::max(0.f, (shrinkable - over) / shrinkable));
                }
            float cx = x0;
            prev = nullptr;
            for (size_t i = 0; i < n.children.size(); ++i) {
                const int c = n.children[i];
                const Node& ch = T[static_cast<size_t>(c)];
                cx += prev ? gapBetween(prev->margin.right, ch.margin.left) : static_cast<float>(ch.margin.left);
                setWidth(c, cx, ws[i]);
                cx += ws[i];
                prev = &T[static_cast<size_t>(c)];
            }
        }
    }

    void calcHeight(int idx) {
        std::vector<Node>& T = *tree;
        Node& n = T[static_cast<size_t>(idx)];
        for (int c : n.children) calcHeight(c);
        float h = 0;
        n.minH = 0;
        switch (n.type) {
            case NodeType::Leaf:
                if (n.columns > 0) {
                    const int rows = (n.cellCount + n.columns - 1) / n.columns;
                    h = rows > 0 ? n.cellH * static_cast<float>(rows) + n.gapY * static_cast<float>(rows - 1) : 0;
                } else if (n.besideW >= 0) {
                    const float below = static_cast<float>(n.padding.top) + textHeight(n, n.besideW) - n.fixedH;
                    n.margin.bottom = n.styleMarginBottom + std::max(0, static_cast<int>(std::ceil(below)));
                    h = n.fixedH;
                } else
                    h = textHeight(n, n.rect.w - static_cast<float>(n.padding.horizontal())) + static_cast<float>(n.padding.vertical());
                n.minH = h;
                break;
            case NodeType::Vertical:
            case NodeType::Window:
            case NodeType::Scroll: {
                const Node* prev = nullptr;
                float minSum = 0;
                for (int c : n.children) {
                    const Node& ch = T[static_cast<size_t>(c)];
                    const float gap = prev ? gapBetween(prev->margin.bottom, ch.margin.top) : static_cast<float>(ch.margin.top);
                    h += ch.prefH + gap;
                    minSum += ch.minH + gap;
                    prev = &ch;
                }
                if (prev) {
                    h += static_cast<float>(prev->margin.bottom);
                    minSum += static_cast<float>(prev->margin.bottom);
                }
                h += static_cast<float>(n.padding.vertical()) + n.titleH;
                minSum += static_cast<float>(n.padding.vertical()) + n.titleH;
                if (n.type == NodeType::Scroll) {
                    n.scrollContentH = h - static_cast<float>(n.padding.vertical());
                    n.minH = static_cast<float>(n.padding.vertical());
                } else
                    n.minH = minSum;
                break;
            }
            case NodeType::Horizontal: {
                float minH = 0;
                for (int c : n.children) {
                    const Node& ch = T[static_cast<size_t>(c)];
                    h = std::max(h, ch.prefH + static_cast<float>(ch.margin.vertical()));
                    minH = std::max(minH, ch.minH + static_cast<float>(ch.margin.vertical()));
                }
                h += static_cast<float>(n.padding.vertical());
                n.minH = minH + static_cast<float>(n.padding.vertical());
                break;
            }
        }
        n.prefH = n.fixedH > 0 ? n.fixedH : h;
        if (n.fixedH > 0) n.minH = n.fixedH;
    }

    void setHeight(int idx, float y, float h) {
        std::vector<Node>& T = *tree;
        Node& n = T[static_cast<size_t>(idx)];
        n.rect.y = y;
        n.rect.h = std::max(0.f, h);
        const float y0 = y + static_cast<float>(n.padding.top) + n.titleH;
        const float inner = std::max(0.f, n.rect.h - static_cast<float>(n.padding.vertical()) - n.titleH);
        if (n.type == NodeType::Vertical || n.type == NodeType::Window || n.type == NodeType::Scroll) {
            std::vector<float> hs;
            float total = 0, stretchCount = 0, give = 0;
            const Node* prev = nullptr;
            for (int c : n.children) {
                const Node& ch = T[static_cast<size_t>(c)];
                hs.push_back(ch.prefH);
                total += ch.prefH + (prev ? gapBetween(prev->margin.bottom, ch.margin.top) : static_cast<float>(ch.margin.top));
                if (ch.stretchH && ch.fixedH <= 0) stretchCount += 1;
                if (ch.fixedH <= 0) give += std::max(0.f, ch.prefH - ch.minH);
                prev = &ch;
            }
            if (prev) total += static_cast<float>(prev->margin.bottom);
            // Scroll view contents keep their own height; the view scrolls over them.
            const float extra = n.type == NodeType::Scroll ? 0.f : inner - total;
            for (size_t i = 0; i < n.children.size(); ++i) {
                const Node& ch = T[static_cast<size_t>(n.children[i])];
                if (extra > 0 && stretchCount > 0 && ch.stretchH && ch.fixedH <= 0) hs[i] += extra / stretchCount;
                if (extra < 0 && give > 0 && ch.fixedH <= 0)
                    hs[i] -= std::max(0.f, ch.prefH - ch.minH) * std::min(1.f, -extra / give);
            }
            float cy = y0;
            prev = nullptr;
            for (size_t i = 0; i < n.children.size(); ++i) {
                const int c = n.children[i];
                const Node& ch = T[static_cast<size_t>(c)];
                cy += prev ? gapBetween(prev->margin.bottom, ch.margin.top) : static_cast<float>(ch.margin.top);
                setHeight(c, cy, hs[i]);
                cy += hs[i];
                prev = &T[static_cast<size_t>(c)];
            }
        } else if (n.type == NodeType::Horizontal) {
            for (int c : n.children) {
                const Node& ch = T[static_cast<size_t>(c)];
                const float room = std::max(0.f, inner - static_cast<float>(ch.margin.vertical()));
                const float chH = ch.fixedH > 0 ? ch.fixedH : ch.stretchH ? room : ch.prefH;
                setHeight(c, y0 + static_cast<float>(ch.margin.top), chH);
            }
        }
    }

    void layoutRoot(int idx, const GuiRect& r) {
        calcWidth(idx);
        setWidth(idx, r.x, r.w);
        calcHeight(idx);
        setHeight(idx, r.y, r.h);
    }

    void layoutAll(std::vector<Node>& t, const std::vector<int>& roots) {
        tree = &t;
        if (!t.empty()) layoutRoot(0, {0, 0, static_cast<float>(width), static_cast<float>(height)});
        for (int w : roots) {
            const GuiRect r = t[static_cast<size_t>(w)].rect;
            layoutRoot(w, r);
        }
        tree = &nodes;
    }

    // The draw pass made other calls than the layout pass: lay out what it did make, so the
    // observations of this pass (the dump, findControl) show where things now are.
    void relayoutRecords() {
        layoutAll(shadow, shadowWindows);
        for (size_t i = 0; i < pendingControls.size() && i < pendingInfo.size(); ++i) {
            const RecordInfo& info = pendingInfo[i];
            if (info.placed || info.shadow < 0) continue;
            const Node& n = shadow[static_cast<size_t>(info.shadow)];
            GuiControlRecord& c = pendingControls[i];
            c.rect = n.rect;
            c.rect.x -= info.shift.x;
            c.rect.y -= info.shift.y;
            for (size_t k = 0; k < c.cells.size() && n.columns > 0; ++k) {
                const int col = static_cast<int>(k) % n.columns, row = static_cast<int>(k) / n.columns;
                c.cells[k].rect = {c.rect.x + static_cast<float>(col) * (n.cellW + n.gapX),
                                   c.rect.y + static_cast<float>(row) * (n.cellH + n.gapY), n.cellW, n.cellH};
            }
        }
    }

    // ---- groups ----
    void beginGroup(NodeType type, std::string_view kind, const GuiStyle* style, const GuiOptions& opt) {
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

    void endGroup(NodeType type) {
        if (stack.size() <= 1 || stack.back().type != type) return;  // unbalanced: ignore
        const int idx = layoutPass ? stack.back().node : stack.back().shadow;
        stack.pop_back();
        // A group stretches in height when something inside it does, unless told otherwise.
        std::vector<Node>& t = layoutPass ? nodes : shadow;
        if (idx >= 0) {
            Node& n = t[static_cast<size_t>(idx)];
            if (n.fixedH <= 0 && !n.heightSetByOptions && type == NodeType::Vertical)
                for (int c : n.children) n.stretchH = n.stretchH || t[static_cast<size_t>(c)].stretchH;
        }
    }
};

// ---- Gui ----------------------------------------------------------------------------------------

Gui::Gui() : impl_(std::make_unique<Impl>()) {}
Gui::~Gui() = default;

void Gui::beginFrame(const Input& input, int w, int h) {
    Impl& m = *impl_;
    m.input = &input;
    m.width = w;
    m.height = h;
    m.pressed = m.released = m.cancelled = false;
    m.focusClaimed = false;
    m.focusSeen = false;
    m.textApplied = false;
    if (!input.touches().empty()) {
        const Touch& t = input.touches().front();
        m.pointer = t.position;
        m.pressed = t.phase == TouchPhase::Began;
        m.released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
        m.cancelled = t.phase == TouchPhase::Cancelled;
        m.held = !m.released;
    } else {
        m.pointer = input.mousePosition();
        m.held = input.mouseButton(0);
    }
    if (input.mouseButtonDown(0)) { m.pressed = true; m.pointer = input.mousePosition(); }
    if (input.mouseButtonUp(0)) { m.released = true; m.pointer = input.mousePosition(); }
    m.held = m.held || input.mouseButton(0);
    m.wheel = input.wheelDelta();
    m.typed = input.typedText();
    m.backspaceKey = input.keyDown(Key::Backspace);
    if (m.pressed) m.dragging = false;
}

void Gui::beginPass(bool layoutPass) {
    impl_->layoutPass = layoutPass;
    impl_->inPass = true;
    impl_->startPass();
}

void Gui::endPass() {
    Impl& m = *impl_;
    if (m.layoutPass) m.layoutAll(m.nodes, m.windowRoots);
    else {
        if (m.mismatched) m.relayoutRecords();
        m.controls = std::move(m.pendingControls);
        // A pass that went astray would show half a screen; the renderer keeps the last whole one
        // for this frame instead.
        // (Never two frames running, so contents that always differ between the passes still show.)
        if (m.mismatched && !m.heldDrawList && !m.drawList.commands.empty()) {
            m.heldDrawList = true;
        } else {
            m.drawList = std::move(m.pendingDraw);
            m.heldDrawList = false;
        }
        m.pendingControls.clear();
        m.pendingDraw = {};
    }
    m.inPass = false;
}

void Gui::endFrame() {
    Impl& m = *impl_;
    // A press elsewhere, or a frame without the field (another screen), takes the focus away.
    if ((m.pressed && !m.focusClaimed) || !m.focusSeen) m.focusKey.clear();
    if (m.released || !m.held) {
        m.activeKey.clear();
        m.dragKey.clear();
        m.dragging = false;
    }
}

bool Gui::isLayoutPass() const { return impl_->layoutPass; }
int Gui::screenWidth() const { return impl_->width; }
int Gui::screenHeight() const { return impl_->height; }

GuiSkin& Gui::skin(std::string_view name) {
    auto it = impl_->skins.find(name);
    if (it == impl_->skins.end()) {
        auto s = std::make_unique<GuiSkin>(makeDefaultSkin(std::string(name)));
        it = impl_->skins.emplace(std::string(name), std::move(s)).first;
    }
    return *it->second;
}
bool Gui::hasSkin(std::string_view name) const { return impl_->skins.find(name) != impl_->skins.end(); }
void Gui::setSkin(GuiSkin& s) { impl_->current = &s; }
void Gui::setSkin(GuiSkin* s) { impl_->current = s; }
GuiSkin& Gui::currentSkin() { return impl_->skin(); }
GuiSkin& Gui::defaultSkin() { return impl_->defaultSkin; }

// ---- windows and groups ----

GuiRect Gui::window(int id, const GuiRect& rect, const std::function<void(int)>& contents, std::string_view title) {
    const GuiStyle style = impl_->skin().window;
    return window(id, rect, contents, title, style);
}

GuiRect Gui::window(int id, const GuiRect& rect, const std::function<void(int)>& contents, std::string_view title,
                    const GuiStyle& style) {
    Impl& m = *impl_;
    if (!m.inPass) return rect;
    int idx = -1;
    if (m.layoutPass) {
        Node n;
        n.type = NodeType::Window;
        n.kind = "window";
        n.padding = style.padding;
        n.rect = rect;
        n.windowId = id;
        n.stretchW = n.stretchH = true;
        if (!title.empty())
            n.titleH = ceilPx(Font::get(style.font).lineHeight(static_cast<float>(style.effectiveFontSize())));
        idx = static_cast<int>(m.nodes.size());
        m.nodes.push_back(std::move(n));
        m.windowRoots.push_back(idx);
    } else {
        // The next window the layout pass saw with this number and rectangle.
        for (size_t k = m.windowCursor; k < m.windowRoots.size(); ++k) {
            const Node& w = m.nodes[static_cast<size_t>(m.windowRoots[k])];
            if (w.windowId == id && w.rect == rect) {
                idx = m.windowRoots[k];
                m.windowCursor = k + 1;
                break;
            }
        }
        Node n;
        n.type = NodeType::Window;
        n.kind = "window";
        n.padding = style.padding;
        n.rect = rect;
        if (!title.empty())
            n.titleH = ceilPx(Font::get(style.font).lineHeight(static_cast<float>(style.effectiveFontSize())));
        m.lastShadow = static_cast<int>(m.shadow.size());
        m.shadow.push_back(std::move(n));
        m.shadowWindows.push_back(m.lastShadow);
        if (idx < 0) m.mismatched = true;
    }
    const auto savedWindow = m.currentWindow;
    m.currentWindow = id;
    Impl::Open o;
    o.node = idx;
    o.shadow = m.layoutPass ? -1 : m.lastShadow;
    o.broken = idx < 0;
    o.window = id;
    o.clip = rect;
    o.type = NodeType::Window;
    if (!m.layoutPass) {
        m.stack.push_back(o);
        m.drawImage(rect, style.normal.background, style.border, {1, 1, 1, 1});
        m.record("window", title, rect, style, GuiState::Normal);
        if (!title.empty()) {
            GuiStyle ts = style;
            ts.wordWrap = false;
            const float lh = ceilPx(Font::get(style.font).lineHeight(static_cast<float>(style.effectiveFontSize())));
            m.drawText({rect.x + static_cast<float>(style.padding.left), rect.y + static_cast<float>(style.padding.top),
                        rect.w - static_cast<float>(style.padding.horizontal()), lh},
                       title, ts, style.normal.textColor);
        }
    } else {
        m.stack.push_back(o);
    }
    const auto savedOrdinals = std::move(m.ordinals);
    m.ordinals.clear();
    if (contents) contents(id);
    m.ordinals = savedOrdinals;
    // Close whatever the contents left open, then the window.
    while (m.stack.size() > 1 && m.stack.back().type != NodeType::Window) m.stack.pop_back();
    if (m.stack.size() > 1) m.stack.pop_back();
    m.currentWindow = savedWindow;
    return rect;
}

void Gui::beginVertical(const GuiOptions& o) { impl_->beginGroup(NodeType::Vertical, "vertical", nullptr, o); }
void Gui::beginVertical(const GuiStyle& s, const GuiOptions& o) { impl_->beginGroup(NodeType::Vertical, "vertical", &s, o); }
void Gui::endVertical() { impl_->endGroup(NodeType::Vertical); }
void Gui::beginHorizontal(const GuiOptions& o) { impl_->beginGroup(NodeType::Horizontal, "horizontal", nullptr, o); }
void Gui::beginHorizontal(const GuiStyle& s, const GuiOptions& o) { impl_->beginGroup(NodeType::Horizontal, "horizontal", &s, o); }
void Gui::endHorizontal() { impl_->endGroup(NodeType::Horizontal); }

glm::vec2 Gui::beginScrollView(glm::vec2 offset, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().scrollView;
    return beginScrollView(offset, style, o);
}

glm::vec2 Gui::beginScrollView(glm::vec2 offset, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    Node n = m.leafFor("scrollview", style, opt);
    n.type = NodeType::Scroll;
    // A scroll view takes the room it is given in both directions unless told otherwise.
    n.stretchW = opt.expandWidth.value_or(true) && n.fixedW <= 0;
    n.stretchH = opt.expandHeight.value_or(true) && n.fixedH <= 0;
    const int idx = m.place(std::move(n));
    Impl::Open o;
    o.node = idx;
    o.shadow = m.layoutPass ? -1 : m.lastShadow;
    o.broken = idx < 0;
    o.window = m.stack.back().window;
    o.type = NodeType::Scroll;
    o.shift = m.stack.back().shift;
    o.clip = m.stack.back().clip;
    glm::vec2 result = offset;
    if (!m.layoutPass && idx >= 0) {
        const GuiRect r = m.screenRect(idx);
        const Node& node = m.nodes[static_cast<size_t>(idx)];
        const GuiRect view = inset(r, style.padding);
        const std::string key = m.keyFor("scrollview", "");
        const glm::vec2 maxOffset{std::max(0.f, node.scrollContentW - view.w), std::max(0.f, node.scrollContentH - view.h)};
        const bool over = m.pointerIn(r);
        if (m.pressed && over && m.dragKey.empty()) {
            m.dragKey = key;
            m.dragStart = m.pointer;
            m.dragStartOffset = glm::clamp(offset, glm::vec2(0.f), maxOffset);
        }
        if (m.dragKey == key && (m.held || m.released)) {
            const glm::vec2 moved = m.pointer - m.dragStart;
            if (std::abs(moved.x) > kDragThreshold || std::abs(moved.y) > kDragThreshold) m.dragging = true;
            if (m.dragging) result = m.dragStartOffset - moved;
        }
        if (over && m.wheel != 0) result.y -= m.wheel * kWheelStep;
        result = glm::clamp(result, glm::vec2(0.f), maxOffset);
        m.drawImage(r, style.normal.background, style.border, {1, 1, 1, 1});
        auto& rec = m.record("scrollview", "", r, style, GuiState::Normal);
        rec.value = Json::array({result.x, result.y});
        o.clip = intersect(o.clip, view);
        o.shift += result;
        o.viewRect = view;
    } else if (!m.layoutPass) {
        o.shift += offset;
        m.record("scrollview", "", {}, style, GuiState::Normal).value = Json::array({offset.x, offset.y});
    }
    m.stack.push_back(o);
    return result;
}

void Gui::endScrollView() { impl_->endGroup(NodeType::Scroll); }

// ---- controls ----

void Gui::label(std::string_view text, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().label;
    label(text, style, o);
}

namespace {
// Labels and boxes: a background and a text, no input.
void passiveTextControl(Gui::Impl& m, const char* kind, std::string_view text, const GuiStyle& style, const GuiOptions& opt) {
    if (!m.inPass) return;
    Node n = m.leafFor(kind, style, opt);
    n.hasText = true;
    n.text = std::string(text);
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return;
    const GuiRect r = m.screenRect(idx);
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
    const bool clicked = m.interact(m.keyFor("button", text), r, idx >= 0, hover, active);
    const GuiState st = active ? GuiState::Active : hover ? GuiState::Hover : GuiState::Normal;
    if (idx >= 0) {
        m.drawImage(r, style.state(st).background, style.border, {1, 1, 1, 1});
        m.drawText(inset(r, style.padding), text, style, style.state(st).textColor);
    }
    m.record("button", text, r, style, st);
    return clicked;
}

bool Gui::toggle(bool value, std::string_view text, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().toggle;
    return toggle(value, text, style, o);
}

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
    const bool clicked = m.interact(m.keyFor("toggle", text), r, idx >= 0, hover, active);
    const bool now = clicked ? !value : value;
    GuiState st = active ? GuiState::Active : hover ? GuiState::Hover : GuiState::Normal;
    if (now) st = static_cast<GuiState>(static_cast<int>(st) + 3);
    if (idx >= 0) {
        m.drawImage(r, style.state(st).background, style.border, {1, 1, 1, 1});
        GuiRect caption = inset(r, style.padding);
        if (const float beside = m.nodes[static_cast<size_t>(idx)].besideW; beside >= 0) caption.w = beside;
        m.drawText(caption, text, style, style.state(st).textColor);
    }
    m.record("toggle", text, r, style, st).value = now;
    return now;
}

std::string Gui::textField(std::string_view text, int maxLength, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().textField;
    return textField(text, maxLength, style, o);
}

std::string Gui::textField(std::string_view text, int maxLength, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    std::string out(text);
    if (!m.inPass) return out;
    Node n = m.leafFor("textfield", style, opt);
    n.hasText = true;
    n.wordWrap = false;
    n.text = out.empty() ? std::string(" ") : out;  // an empty field is still one line high
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return out;
    const GuiRect r = m.screenRect(idx);
    const std::string key = m.keyFor("textfield", "");
    const bool over = idx >= 0 && m.pointerIn(r);
    if (m.pressed && over) {
        m.focusKey = key;
        m.focusClaimed = true;
    }
    const bool focused = idx >= 0 && m.focusKey == key;
    if (focused) m.focusSeen = true;
    if (focused && !m.textApplied) {
        m.textApplied = true;
        std::u32string chars = decodeUtf8(out);
        bool sawBackspace = false;
        for (char32_t c : decodeUtf8(m.typed)) {
            if (c == U'\b' || c == 0x7F) {
                sawBackspace = true;
                if (!chars.empty()) chars.pop_back();
            } else if (c >= 0x20) {
                if (maxLength <= 0 || static_cast<int>(chars.size()) < maxLength) chars.push_back(c);
            }
        }
        if (!sawBackspace && m.backspaceKey && !chars.empty()) chars.pop_back();
        out = encodeUtf8(chars);
    }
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
            const float x = out.empty() ? std::round(content.x) : end.x;
            m.drawSolid({x + 1, end.y, std::max(1.f, std::round(px / 12.f)), lh}, style.state(st).textColor);
        }
    }
    m.record("textfield", out, r, style, st).value = out;
    return out;
}

int Gui::selectionGrid(int selected, const std::vector<std::string>& captions, int columns, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().button;
    return selectionGrid(selected, captions, columns, style, o);
}

int Gui::selectionGrid(int selected, const std::vector<std::string>& captions, int columns, const GuiStyle& style,
                       const GuiOptions& opt) {
    Impl& m = *impl_;
    if (!m.inPass) return selected;
    columns = std::max(1, columns);
    Node n = m.leafFor("grid", style, opt);
    n.columns = columns;
    n.cellCount = static_cast<int>(captions.size());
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
    n.stretchW = opt.expandWidth.value_or(style.fixedWidth <= 0 && style.stretchWidth) && n.fixedW <= 0;
    n.stretchH = false;
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return selected;
    const GuiRect r = m.screenRect(idx);
    int result = selected;
    std::vector<GuiControlRecord::Cell> cells;
    const std::string key = m.keyFor("grid", "");
    if (idx >= 0) {
        const Node& node = m.nodes[static_cast<size_t>(idx)];
        for (size_t i = 0; i < captions.size(); ++i) {
            const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
            const GuiRect cell{r.x + static_cast<float>(col) * (node.cellW + node.gapX),
                               r.y + static_cast<float>(row) * (node.cellH + node.gapY), node.cellW, node.cellH};
            bool hover = false, active = false;
            if (m.interact(key + "\x1f" + std::to_string(i), cell, true, hover, active)) result = static_cast<int>(i);
            GuiState st = active ? GuiState::Active : hover ? GuiState::Hover : GuiState::Normal;
            if (static_cast<int>(i) == selected) st = static_cast<GuiState>(static_cast<int>(st) + 3);
            m.drawImage(cell, style.state(st).background, style.border, {1, 1, 1, 1});
            m.drawText(inset(cell, style.padding), captions[i], style, style.state(st).textColor);
            cells.push_back({captions[i], cell});
        }
    }
    auto& rec = m.record("grid", "", r, style, GuiState::Normal);
    rec.cells = std::move(cells);
    rec.selected = result;
    rec.value = result;
    return result;
}

void Gui::box(const ImageHandle& image, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().box;
    box(image, style, o);
}

void Gui::box(const ImageHandle& image, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    if (!m.inPass) return;
    Node n = m.leafFor("box", style, opt);
    n.contentW = image ? static_cast<float>(image->width) : 0;
    n.contentH = image ? static_cast<float>(image->height) : 0;
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return;
    const GuiRect r = m.screenRect(idx);
    if (idx >= 0) {
        m.drawImage(r, style.normal.background, style.border, {1, 1, 1, 1});
        if (image && image->width > 0 && image->height > 0) {
            // Fitted into the content, keeping the image's proportions, placed by the alignment.
            const GuiRect c = inset(r, style.padding);
            const float k = std::min(c.w / static_cast<float>(image->width), c.h / static_cast<float>(image->height));
            const float w = std::max(0.f, static_cast<float>(image->width) * k), h = std::max(0.f, static_cast<float>(image->height) * k);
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
    m.lastShadow = -1;
    m.lastPlaced = 0;
}
}  // namespace

bool Gui::button(const GuiRect& r, std::string_view text) {
    Impl& m = *impl_;
    if (!m.inPass || m.layoutPass) return false;
    const GuiStyle& style = m.skin().button;
    bool hover = false, active = false;
    const bool clicked = m.interact(m.keyFor("button", text), r, true, hover, active);
    const GuiState st = active ? GuiState::Active : hover ? GuiState::Hover : GuiState::Normal;
    m.drawImage(r, style.state(st).background, style.border, {1, 1, 1, 1});
    m.drawText(inset(r, style.padding), text, style, style.state(st).textColor);
    notLaidOut(m);
    m.record("button", text, r, style, st);
    return clicked;
}

void Gui::box(const GuiRect& r, std::string_view text) {
    const GuiStyle style = impl_->skin().box;
    box(r, text, style);
}

void Gui::box(const GuiRect& r, std::string_view text, const GuiStyle& style) {
    Impl& m = *impl_;
    if (!m.inPass || m.layoutPass) return;
    m.drawImage(r, style.normal.background, style.border, {1, 1, 1, 1});
    m.drawText(inset(r, style.padding), text, style, style.normal.textColor);
    notLaidOut(m);
    m.record("box", text, r, style, GuiState::Normal);
}

void Gui::space(float pixels) {
    Impl& m = *impl_;
    if (!m.inPass) return;
    Node n;
    n.kind = "space";
    n.isSpace = true;
    // Along the group's direction only.
    if (m.parentType() == NodeType::Horizontal) n.contentW = std::max(0.f, pixels);
    else n.contentH = std::max(0.f, pixels);
    const int idx = m.place(std::move(n));
    if (m.layoutPass) return;
    static const GuiStyle kNone;
    m.record("space", "", m.screenRect(idx), kNone, GuiState::Normal);
}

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

// ---- observations ----

const std::vector<GuiControlRecord>& Gui::controls() const { return impl_->controls; }
const GuiDrawList& Gui::drawList() const { return impl_->drawList; }
bool Gui::hasTextFocus() const { return !impl_->focusKey.empty(); }

namespace {
Json rectJson(const GuiRect& r) { return Json::array({r.x, r.y, r.w, r.h}); }
Json edgesJson(const GuiEdges& e) { return Json::array({e.left, e.right, e.top, e.bottom}); }
}  // namespace

nlohmann::ordered_json controlToJson(const GuiControlRecord& c) {
    Json j;
    j["kind"] = c.kind;
    j["text"] = c.text;
    j["rect"] = rectJson(c.rect);
    j["window"] = c.window ? Json(*c.window) : Json();
    Json s;
    s["fontSize"] = c.fontSize;
    s["fixedWidth"] = c.fixedWidth;
    s["fixedHeight"] = c.fixedHeight;
    s["padding"] = edgesJson(c.padding);
    s["margin"] = edgesJson(c.margin);
    s["border"] = edgesJson(c.border);
    s["alignment"] = std::string(alignmentName(c.alignment));
    s["textColor"] = Json::array({c.textColor.r, c.textColor.g, c.textColor.b, c.textColor.a});
    j["style"] = std::move(s);
    j["value"] = c.value;
    if (c.kind == "grid") {
        Json cells = Json::array();
        for (const auto& cell : c.cells) cells.push_back(Json{{"text", cell.text}, {"rect", rectJson(cell.rect)}});
        j["cells"] = std::move(cells);
        j["selected"] = c.selected;
    }
    return j;
}

nlohmann::ordered_json Gui::dump() const {
    Json out = Json::array();
    for (const auto& c : impl_->controls) out.push_back(controlToJson(c));
    return out;
}

std::optional<GuiRect> Gui::findControlRect(std::string_view caption, std::string_view kind, int nth) const {
    int seen = 0;
    const auto take = [&]() { return seen++ == nth; };
    for (const auto& c : impl_->controls) {
        if (!kind.empty() && c.kind != kind) continue;
        if (c.kind == "grid") {
            for (const auto& cell : c.cells)
                if (cell.text == caption && take()) return cell.rect;
            continue;
        }
        if (c.kind == "space" || c.kind == "scrollview") continue;
        if (c.text == caption && take()) return c.rect;
    }
    return std::nullopt;
}

std::optional<glm::vec2> Gui::findControl(std::string_view caption, std::string_view kind, int nth) const {
    if (auto r = findControlRect(caption, kind, nth)) return r->center();
    return std::nullopt;
}

}  // namespace vollary
