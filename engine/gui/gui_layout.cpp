/*
 * Turns a tree of nodes into rectangles in four walks. Preferred and smallest widths are gathered
 * from the children up, then actual widths are handed down; heights follow in the same way,
 * because the height of wrapped text depends on its final width. layoutRoot() keeps that order for
 * one tree, and layoutAll() runs it for the main root and then for each window. The walks read and
 * write the nodes that the tree pointer names, so relayoutRecords() can use them on the shadow
 * tree to correct the records of the draw pass.
 */
#include "engine/gui/gui_impl.h"

#include "engine/text/font.h"

namespace vollary {

using namespace gui_detail;

namespace {

// Width of the text without wrapping, rounded up to whole pixels. ceilPx() forgives a thousandth
// of a pixel, so 40.0005 stays 40 while 40.2 becomes 41.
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
    // The test includes the end of the text, so an empty text or one ending in a space still
    // measures a last, empty word. Each round moves start past the separator found, which ends the
    // loop.
    while (start <= t.size()) {
        size_t end = t.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = t.size();
        best = std::max(best, f.measureLine(t.substr(start, end - start), static_cast<float>(n.fontSize)));
        start = end + 1;
    }
    return ceilPx(best);
}

// Needs the final width for wrapping text, so it can only be called once setWidth() has run.
float textHeight(const Node& n, float contentWidth) {
    if (!n.hasText) return n.contentH;
    const Font& f = Font::get(n.font);
    // A wrap width of 0 stands for no wrapping, so wrapping text gets at least 1 even when its
    // node has been squeezed to nothing.
    const auto lines = f.wrap(n.text, static_cast<float>(n.fontSize), n.wordWrap ? std::max(1.f, contentWidth) : 0.f);
    return ceilPx(static_cast<float>(lines.size()) * f.lineHeight(static_cast<float>(n.fontSize)));
}

}  // namespace

// Fills prefW and minW from the children up; a parent reads both from its children, so they go
// first.
void Gui::Impl::calcWidth(int idx) {
    std::vector<Node>& T = *tree;
    Node& n = T[static_cast<size_t>(idx)];
    for (int c : n.children) calcWidth(c);
    // A minW still at -1 after the switch means the node cannot be narrower than it prefers to be.
    float w = 0, minW = -1;
    switch (n.type) {
        case NodeType::Leaf:
            if (n.columns > 0) {
                const float cols = static_cast<float>(n.columns);
                // Padding is not added, because the cell size already includes it. Three cells of
                // 80 with gaps of 6 make 252.
                w = n.cellW * cols + n.gapX * (cols - 1);
            } else {
                w = textWidth(n) + static_cast<float>(n.padding.horizontal());
                // Only wrapping text can give way, down to its longest word.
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
            // The contents can scroll, so they do not hold the view open; only its padding does.
            if (n.type == NodeType::Scroll) minW = static_cast<float>(n.padding.horizontal());
            break;
        case NodeType::Horizontal: {
            const Node* prev = nullptr;
            minW = 0;
            for (int c : n.children) {
                const Node& ch = T[static_cast<size_t>(c)];
                // Facing margins overlap and the larger one counts: 4 next to 10 leaves 10, not
                // 14. The first child has its left margin alone, and the last one's right margin
                // is added after the loop.
                const float gap =
                    prev ? gapBetween(prev->margin.right, ch.margin.left) : static_cast<float>(ch.margin.left);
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
    // A fixed width is also the smallest width, so such a node never gives way. Otherwise the
    // minimum is held at or below the preferred width, which keeps the amount a child can give
    // from going negative.
    n.minW = n.fixedW > 0 ? n.fixedW : minW >= 0 ? std::min(minW, n.prefW) : n.prefW;
}

// Gives a node its horizontal place and shares its inner width among the children. Relies on the
// prefW and minW that calcWidth() left in the same tree.
void Gui::Impl::setWidth(int idx, float x, float w) {
    std::vector<Node>& T = *tree;
    Node& n = T[static_cast<size_t>(idx)];
    n.rect.x = x;
    n.rect.w = std::max(0.f, w);
    const float x0 = x + static_cast<float>(n.padding.left);
    const float inner = std::max(0.f, n.rect.w - static_cast<float>(n.padding.horizontal()));
    if (n.type == NodeType::Leaf && n.columns > 0 && n.stretchW) {
        const float cols = static_cast<float>(n.columns);
        // A stretched grid splits the width it got: 312 with 3 columns and gaps of 6 leaves 300,
        // so each cell is 100 wide.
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
            // A view 200 wide inside, with a child that needs 260, lays its contents out at 260
            // and scrolls sideways.
            avail = std::max(inner, need);
            n.scrollContentW = avail;
        }
        for (int c : n.children) {
            Node& ch = T[static_cast<size_t>(c)];
            const float room = std::max(0.f, avail - static_cast<float>(ch.margin.horizontal()));
            // A fixed width wins even when it does not fit. A stretching child fills the room, and
            // others keep their preferred width up to that room, so text that would like 260 gets
            // 200 and wraps.
            const float cw = ch.fixedW > 0 ? ch.fixedW : ch.stretchW ? room : std::min(ch.prefW, room);
            // Done here because the width beside the box is known only from the column.
            // calcHeight() later uses it to count the caption's lines.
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
            total +=
                ch.prefW + (prev ? gapBetween(prev->margin.right, ch.margin.left) : static_cast<float>(ch.margin.left));
            if (ch.stretchW && ch.fixedW <= 0) stretchCount += 1;
            // Sums how far the children can shrink before words are cut. Fixed children and spaces
            // give nothing.
            if (ch.fixedW <= 0 && !ch.isSpace) give += ch.prefW - ch.minW;
            prev = &ch;
        }
        if (prev) total += static_cast<float>(prev->margin.right);
        const float extra = inner - total;
        // Too wide: first down to the narrowest each child can be, then all alike.
        float over = -extra;
        // The part of that total which is needed, from 0 to 1. Take an inner width of 200 and two
        // children without margins, one preferring 160 with a minimum of 100, the other 100 with a
        // minimum of 80. They are 60 too wide and can give 80, so k is 0.75 and they end at 115
        // and 85.
        const float k = extra < 0 && give > 0 ? std::min(1.f, over / give) : 0.f;
        for (size_t i = 0; i < n.children.size(); ++i) {
            const Node& ch = T[static_cast<size_t>(n.children[i])];
            // Spare width is added on top of the preferred width in equal shares, so stretching
            // children do not end up equally wide unless they began so.
            if (extra > 0 && stretchCount > 0 && ch.stretchW && ch.fixedW <= 0) ws[i] += extra / stretchCount;
            if (k > 0 && ch.fixedW <= 0 && !ch.isSpace) ws[i] -= (ch.prefW - ch.minW) * k;
            // Summed after the first shrinking, since the second step scales these reduced widths.
            if (ch.fixedW <= 0 && !ch.isSpace) shrinkable += ws[i];
        }
        over -= give * k;
        // Still too wide at the minimum widths, so the rest comes off in proportion. In the same
        // example with an inner width of 150, the children reach 100 and 80, 30 remain, and both
        // are scaled by 150/180 to about 83 and 67. The small threshold ignores rounding left over
        // from the first step.
        if (extra < 0 && over > 0.01f && shrinkable > 0)
            for (size_t i = 0; i < n.children.size(); ++i) {
                const Node& ch = T[static_cast<size_t>(n.children[i])];
                if (ch.fixedW <= 0 && !ch.isSpace)
                    ws[i] = std::max(0.f, ws[i] * std::max(0.f, (shrinkable - over) / shrinkable));
            }
        float cx = x0;
        prev = nullptr;
        for (size_t i = 0; i < n.children.size(); ++i) {
            const int c = n.children[i];
            const Node& ch = T[static_cast<size_t>(c)];
            // These gaps must follow the same rule as the total above, or the children would not
            // end at the edge of the row.
            cx += prev ? gapBetween(prev->margin.right, ch.margin.left) : static_cast<float>(ch.margin.left);
            setWidth(c, cx, ws[i]);
            cx += ws[i];
            prev = &T[static_cast<size_t>(c)];
        }
    }
}

// Fills prefH and minH from the children up. It reads rect.w, so setWidth() must have gone through
// the whole tree before.
void Gui::Impl::calcHeight(int idx) {
    std::vector<Node>& T = *tree;
    Node& n = T[static_cast<size_t>(idx)];
    for (int c : n.children) calcHeight(c);
    float h = 0;
    n.minH = 0;
    switch (n.type) {
        case NodeType::Leaf:
            if (n.columns > 0) {
                // Rounds up so that a last, partly filled row counts: 7 cells in 3 columns make 3
                // rows. A grid without cells has no rows and no height.
                const int rows = (n.cellCount + n.columns - 1) / n.columns;
                h = rows > 0 ? n.cellH * static_cast<float>(rows) + n.gapY * static_cast<float>(rows - 1) : 0;
            } else if (n.besideW >= 0) {
                const float below = static_cast<float>(n.padding.top) + textHeight(n, n.besideW) - n.fixedH;
                // Caption lines reaching below the box become margin, so the next control starts
                // under them. Padding of 2, text 54 high and a box of 20 leave 36 below, and a
                // style margin of 4 makes 40. Starting from the style's margin keeps a repeated
                // calculation from adding them twice. The parent reads the margin afterwards,
                // since children are measured first.
                n.margin.bottom = n.styleMarginBottom + std::max(0, static_cast<int>(std::ceil(below)));
                h = n.fixedH;
            } else
                h = textHeight(n, n.rect.w - static_cast<float>(n.padding.horizontal())) +
                    static_cast<float>(n.padding.vertical());
            // A leaf's full height is also its minimum, so a crowded column does not cut its text.
            n.minH = h;
            break;
        case NodeType::Vertical:
        case NodeType::Window:
        case NodeType::Scroll: {
            const Node* prev = nullptr;
            float minSum = 0;
            for (int c : n.children) {
                const Node& ch = T[static_cast<size_t>(c)];
                const float gap =
                    prev ? gapBetween(prev->margin.bottom, ch.margin.top) : static_cast<float>(ch.margin.top);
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
                // The height of everything inside, kept apart from the height of the view, which
                // may shrink as far as its padding.
                n.scrollContentH = h - static_cast<float>(n.padding.vertical());
                n.minH = static_cast<float>(n.padding.vertical());
            } else n.minH = minSum;
            break;
        }
        case NodeType::Horizontal: {
            float minH = 0;
            for (int c : n.children) {
                const Node& ch = T[static_cast<size_t>(c)];
                // A row is as high as its tallest child with both margins; heights stand side by
                // side and do not add up.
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

// Gives a node its vertical place and shares the height among the children, using the prefH and
// minH from calcHeight().
void Gui::Impl::setHeight(int idx, float y, float h) {
    std::vector<Node>& T = *tree;
    Node& n = T[static_cast<size_t>(idx)];
    n.rect.y = y;
    n.rect.h = std::max(0.f, h);
    // A window's title line lies between its top padding and its contents; titleH is 0 unless it
    // has been set.
    const float y0 = y + static_cast<float>(n.padding.top) + n.titleH;
    const float inner = std::max(0.f, n.rect.h - static_cast<float>(n.padding.vertical()) - n.titleH);
    if (n.type == NodeType::Vertical || n.type == NodeType::Window || n.type == NodeType::Scroll) {
        std::vector<float> hs;
        float total = 0, stretchCount = 0, give = 0;
        const Node* prev = nullptr;
        for (int c : n.children) {
            const Node& ch = T[static_cast<size_t>(c)];
            hs.push_back(ch.prefH);
            total +=
                ch.prefH + (prev ? gapBetween(prev->margin.bottom, ch.margin.top) : static_cast<float>(ch.margin.top));
            if (ch.stretchH && ch.fixedH <= 0) stretchCount += 1;
            // Since leaves have no slack, what can be given comes from scroll views and from
            // groups that hold them.
            if (ch.fixedH <= 0) give += std::max(0.f, ch.prefH - ch.minH);
            prev = &ch;
        }
        if (prev) total += static_cast<float>(prev->margin.bottom);
        // Scroll view contents keep their own height; the view scrolls over them.
        const float extra = n.type == NodeType::Scroll ? 0.f : inner - total;
        for (size_t i = 0; i < n.children.size(); ++i) {
            const Node& ch = T[static_cast<size_t>(n.children[i])];
            if (extra > 0 && stretchCount > 0 && ch.stretchH && ch.fixedH <= 0) hs[i] += extra / stretchCount;
            // Children shrink in proportion to their slack and no further than their minimum; what
            // still does not fit runs past the bottom. With 250 inside, a scroll view preferring
            // 300 with a minimum of 100 and a label of 100 are 150 too high. The view takes it all
            // and ends at 150.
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
            // Unlike widths in a column, a preferred height is not cut to the room in the row.
            const float chH = ch.fixedH > 0 ? ch.fixedH : ch.stretchH ? room : ch.prefH;
            setHeight(c, y0 + static_cast<float>(ch.margin.top), chH);
        }
    }
}

// The order matters: each step reads what the one before it wrote. The root takes the size of r,
// whatever its own preferred size.
void Gui::Impl::layoutRoot(int idx, const GuiRect& r) {
    calcWidth(idx);
    setWidth(idx, r.x, r.w);
    calcHeight(idx);
    setHeight(idx, r.y, r.h);
}

void Gui::Impl::layoutAll(std::vector<Node>& t, const std::vector<int>& roots) {
    tree = &t;
    // Node 0 is the root of everything outside windows and covers the whole screen.
    if (!t.empty()) layoutRoot(0, {0, 0, static_cast<float>(width), static_cast<float>(height)});
    for (int w : roots) {
        // A window is laid out inside the rectangle its node already holds, so that has to be set
        // before this runs.
        const GuiRect r = t[static_cast<size_t>(w)].rect;
        layoutRoot(w, r);
    }
    // The pointer must go back to the frame's own tree, or later layout calls would work on the
    // one given here.
    tree = &nodes;
}

void Gui::Impl::relayoutRecords() {
    layoutAll(shadow, shadowWindows);
    // The two lists run side by side: entry i of pendingInfo describes record i.
    for (size_t i = 0; i < pendingControls.size() && i < pendingInfo.size(); ++i) {
        const RecordInfo& info = pendingInfo[i];
        // Controls matched to the layout pass keep the rectangle they were drawn with, and those
        // without a shadow node have nothing to be moved to.
        if (info.placed || info.shadow < 0) continue;
        const Node& n = shadow[static_cast<size_t>(info.shadow)];
        GuiControlRecord& c = pendingControls[i];
        c.rect = n.rect;
        // The tree holds unscrolled positions, so the scroll offset is taken off: a control at 300
        // in a view scrolled by 120 is reported at 180.
        c.rect.x -= info.shift.x;
        c.rect.y -= info.shift.y;
        for (size_t k = 0; k < c.cells.size() && n.columns > 0; ++k) {
            const int col = static_cast<int>(k) % n.columns, row = static_cast<int>(k) / n.columns;
            c.cells[k].rect = {c.rect.x + static_cast<float>(col) * (n.cellW + n.gapX),
                               c.rect.y + static_cast<float>(row) * (n.cellH + n.gapY), n.cellW, n.cellH};
        }
    }
}

}  // namespace vollary
