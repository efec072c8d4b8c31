/*
 * Turns screen overlays and GUI commands into Canvas2D calls. OverlayTracker starts from the
 * components already in the world, follows the add and remove notices, and on each paint lays out,
 * sorts and draws the active overlays. paintGui replays its list in the given order, and images
 * with a border pass through nineSlice as up to nine pieces. Overlays set the clip before drawing
 * and the GUI sets it again afterwards, so a command's clip does not carry over.
 */
#include "engine/render/gl_ui.h"

#include <algorithm>

#include "engine/gui/gui.h"
#include "engine/overlay/overlay.h"

namespace vollary {
namespace {

// An image stretched over `r` with its border kept at its own size (corners unscaled, edges and
// centre stretched), as the GUI's skins expect.
void nineSlice(Canvas2D& c, const ImageHandle& img, const GuiRect& r, const GuiEdges& b, const glm::vec4& colour) {
    // With no border eight of the nine pieces would be empty, so a single draw gives the same
    // picture.
    if (b.left == 0 && b.right == 0 && b.top == 0 && b.bottom == 0) {
        c.image(img, r.x, r.y, r.w, r.h, colour);
        return;
    }
    // A zero-sized image would otherwise divide by zero in the texture coordinates below.
    const float iw = static_cast<float>(std::max(img->width, 1)), ih = static_cast<float>(std::max(img->height, 1));
    // Borders shrink together when the rectangle is smaller than they are.
    const float sx = std::min(1.f, r.w / std::max(1.f, static_cast<float>(b.left + b.right)));
    // Top 8 and bottom 12 in a height of 10 give 0.5: the borders take 4 and 6, and the middle row
    // vanishes.
    const float sy = std::min(1.f, r.h / std::max(1.f, static_cast<float>(b.top + b.bottom)));
    const float xs[4] = {r.x, r.x + static_cast<float>(b.left) * sx, r.x + r.w - static_cast<float>(b.right) * sx,
                         r.x + r.w};
    const float ys[4] = {r.y, r.y + static_cast<float>(b.top) * sy, r.y + r.h - static_cast<float>(b.bottom) * sy,
                         r.y + r.h};
    // Texture cuts use the unscaled borders, so a shrunken border still shows its whole strip. A
    // left border of 16 in an image 64 wide cuts at 0.25.
    const float us[4] = {0.f, static_cast<float>(b.left) / iw, 1.f - static_cast<float>(b.right) / iw, 1.f};
    const float vs[4] = {0.f, static_cast<float>(b.top) / ih, 1.f - static_cast<float>(b.bottom) / ih, 1.f};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const float w = xs[i + 1] - xs[i], h = ys[j + 1] - ys[j];
            // Drops pieces of a missing border or of a middle squeezed to nothing.
            if (w <= 0 || h <= 0) continue;
            c.image(img, xs[i], ys[j], w, h, colour, {us[i], vs[j], us[i + 1], vs[j + 1]});
        }
}

}  // namespace

// The world is held by reference and must outlive the tracker, whose destructor still calls it.
// Components that existed before registration send no notice here, so they are fed through the
// same handler.
OverlayTracker::OverlayTracker(World& world) : world_(world) {
    world_.addObserver(this);
    for (auto* o : world_.objects())
        for (auto* c : o->components())
            if (!c->destroyed()) onComponentAdded(*c);
}

OverlayTracker::~OverlayTracker() { world_.removeObserver(this); }

void OverlayTracker::onComponentAdded(Component& c) {
    if (!dynamic_cast<TextOverlay*>(&c) && !dynamic_cast<ImageOverlay*>(&c)) return;
    // A component reported twice is kept once, at its first place, because emplace fails for a
    // known key.
    if (order_.emplace(&c, next_).second) {
        ++next_;
        overlays_.push_back(&c);
    }
}

void OverlayTracker::onComponentRemoved(Component& c) {
    // Works by address alone and calls nothing on the component. The list is searched only if the
    // map knew it, and the others keep their order.
    if (order_.erase(&c)) overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), &c), overlays_.end());
}

void OverlayTracker::paint(Canvas2D& canvas, int screenWidth, int screenHeight) {
    std::vector<ResolvedOverlay> list;
    list.reserve(overlays_.size());
    for (Component* c : overlays_) {
        // Inactive overlays stay tracked, so they return at their old place in the order.
        if (!c->isActive()) continue;
        if (auto* t = dynamic_cast<TextOverlay*>(c)) list.push_back(resolveOverlay(*t, screenWidth, screenHeight));
        else if (auto* i = dynamic_cast<ImageOverlay*>(c))
            list.push_back(resolveOverlay(*i, screenWidth, screenHeight));
    }
    // overlays_ is in order of addition, and the stable sort keeps that order among equal depths;
    // a plain sort could let them swap from frame to frame.
    std::stable_sort(list.begin(), list.end(),
                     [](const ResolvedOverlay& a, const ResolvedOverlay& b) { return a.depth < b.depth; });
    canvas.setClip(0, 0, -1, -1);
    for (const ResolvedOverlay& o : list) {
        if (o.kind == ResolvedOverlay::Kind::Image) {
            // An overlay without an image becomes a filled rectangle in its colour.
            if (o.image) canvas.image(o.image, o.rect.x, o.rect.y, o.rect.w, o.rect.h, o.color);
            else canvas.rect(o.rect.x, o.rect.y, o.rect.w, o.rect.h, o.color);
        } else {
            for (const auto& line : o.lines)
                canvas.text(o.font, o.fontSize, line.text, line.rect.x, line.baseline, o.color);
        }
    }
}

void paintGui(Canvas2D& canvas, const GuiDrawList& list) {
    for (const GuiDrawCommand& cmd : list.commands) {
        // Set for each command, since neighbours in the list may have different clips.
        canvas.setClip(cmd.clip.x, cmd.clip.y, cmd.clip.w, cmd.clip.h);
        if (cmd.kind == GuiDrawCommand::Kind::Image) {
            if (cmd.image) nineSlice(canvas, cmd.image, cmd.rect, cmd.border, cmd.colour);
            else canvas.rect(cmd.rect.x, cmd.rect.y, cmd.rect.w, cmd.rect.h, cmd.colour);
        } else {
            canvas.text(cmd.font, cmd.fontSize, cmd.text, cmd.rect.x, cmd.baseline, cmd.colour);
        }
    }
    canvas.setClip(0, 0, -1, -1);
}

}  // namespace vollary
