/*
 * Turns overlay components into pixel rectangles for drawing and into JSON for inspection.
 * resolveOverlays walks the objects and their components, hands each active overlay to the
 * overload for its type, then sorts the results by depth. overlayDump makes the same walk but
 * keeps inactive overlays and reports their raw fields instead of resolved rectangles. Both skip
 * prototypes and destroyed components, and neither caches anything, so a call reflects the fields
 * and transforms of that moment.
 */
#include "engine/overlay/overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/overlay/overlay_dump.h"
#include "engine/scene/scene_object.h"

namespace vollary {

glm::vec3 TextOverlay::position() const { return object().position(); }
glm::vec3 ImageOverlay::position() const { return object().position(); }

ResolvedOverlay resolveOverlay(const TextOverlay& t, int screenWidth, int screenHeight) {
    ResolvedOverlay r;
    r.kind = ResolvedOverlay::Kind::Text;
    // Borrowed, not owned: the result must not be used through this pointer once the component is
    // gone.
    r.component = &t;
    const glm::vec3 p = t.position();
    r.depth = p.z;
    r.color = t.color;
    r.font = t.font;
    r.fontSize = t.effectiveFontSize();
    const Font& f = Font::get(t.font);
    const float px = static_cast<float>(r.fontSize);
    const float lh = f.lineHeight(px) * t.lineSpacing;
    const auto lines = f.wrap(t.text, px, 0);
    float width = 0;
    for (const auto& l : lines) width = std::max(width, l.width);
    const float height = static_cast<float>(lines.size()) * lh;
    // The anchor point in top-left pixels: screen-relative y runs up, the pixel offset too.
    const float ax = p.x * static_cast<float>(screenWidth) + t.pixelInset.x;
    // With a 1000 pixel high screen, y 0.95 and no inset, the anchor lies 1000 - 950 = 50 pixels
    // below the top.
    const float ay = static_cast<float>(screenHeight) - (p.y * static_cast<float>(screenHeight) + t.pixelInset.y);
    const int col = alignmentColumn(t.anchor), row = alignmentRow(t.anchor);
    // The column moves the box left by none, half or all of its width: a centred 100 pixel box
    // anchored at 400 starts at 350. Rounding puts the corner on a whole pixel.
    const float left = std::round(ax - width * (col == 0 ? 0.f : col == 1 ? 0.5f : 1.f));
    const float top = std::round(ay - height * (row == 0 ? 0.f : row == 1 ? 0.5f : 1.f));
    r.rect = {left, top, width, height};
    const int lineCol = alignmentColumn(t.alignment);
    float y = top;
    for (const auto& l : lines) {
        ResolvedOverlay::Line line;
        line.text = t.text.substr(l.begin, l.end - l.begin);
        // Alignment acts inside the box, independently of the anchor: a centred 60 pixel line in a
        // 100 pixel box starts 20 pixels in.
        const float x = std::round(left + (width - l.width) * (lineCol == 0 ? 0.f : lineCol == 1 ? 0.5f : 1.f));
        line.rect = {x, y, l.width, lh};
        line.baseline = y + std::round(f.ascent(px));
        r.lines.push_back(std::move(line));
        // y keeps the fraction of the line height, so rounding errors do not add up over many
        // lines.
        y += lh;
    }
    return r;
}

ResolvedOverlay resolveOverlay(const ImageOverlay& o, int screenWidth, int screenHeight) {
    ResolvedOverlay r;
    r.kind = ResolvedOverlay::Kind::Image;
    r.component = &o;
    r.image = o.image;
    r.color = o.color;
    const glm::vec3 p = o.position();
    r.depth = p.z;
    const float sw = static_cast<float>(screenWidth), sh = static_cast<float>(screenHeight);
    // Pixel and screen parts add up: an inset width of -20 with half of an 800 pixel screen gives
    // 380.
    float w = o.pixelInset.z + o.screenSize.x * sw;
    float h = o.pixelInset.w + o.screenSize.y * sh;
    // Each axis falls back to the image's own size separately, and only when both of its parts are
    // zero. Without an image the size stays 0.
    if (o.pixelInset.z == 0 && o.screenSize.x == 0 && o.image) w = static_cast<float>(o.image->width);
    if (o.pixelInset.w == 0 && o.screenSize.y == 0 && o.image) h = static_cast<float>(o.image->height);
    // Bottom-left corner in y-up pixels, then flipped to the top-left convention.
    const float left = p.x * sw + o.pixelInset.x - o.pivot.x * w;
    // The pivot takes its share of the final size, so w and h must be settled first.
    const float bottom = p.y * sh + o.pixelInset.y - o.pivot.y * h;
    // The top edge is bottom + h in y-up pixels: on a 600 pixel screen, bottom 100 and height 50
    // give a top of 450.
    r.rect = {left, sh - (bottom + h), w, h};
    return r;
}

std::vector<ResolvedOverlay> resolveOverlays(World& world, int screenWidth, int screenHeight) {
    std::vector<ResolvedOverlay> out;
    for (SceneObject* obj : world.objects()) {
        if (obj->isPrototype()) continue;
        for (Component* c : obj->components()) {
            if (!c->isActive() || c->destroyed()) continue;
            if (auto* t = dynamic_cast<TextOverlay*>(c)) out.push_back(resolveOverlay(*t, screenWidth, screenHeight));
            else if (auto* i = dynamic_cast<ImageOverlay*>(c))
                out.push_back(resolveOverlay(*i, screenWidth, screenHeight));
        }
    }
    // Stability matters: overlays of equal depth keep the order of the walk, so the later one is
    // drawn on top.
    std::stable_sort(out.begin(), out.end(),
                     [](const ResolvedOverlay& a, const ResolvedOverlay& b) { return a.depth < b.depth; });
    return out;
}

nlohmann::ordered_json overlayDump(World& world) {
    using Json = nlohmann::ordered_json;
    const auto vec = [](auto v, int n) {
        Json a = Json::array();
        for (int i = 0; i < n; ++i) a.push_back(v[i]);
        return a;
    };
    Json out = Json::array();
    for (SceneObject* obj : world.objects()) {
        if (obj->isPrototype()) continue;
        for (Component* c : obj->components()) {
            if (c->destroyed()) continue;
            Json j;
            if (auto* t = dynamic_cast<TextOverlay*>(c)) {
                j["object"] = obj->name();
                j["kind"] = "text";
                j["text"] = t->text;
                // The raw field, so 0 appears here even though the text is drawn at the default
                // size.
                j["fontSize"] = t->fontSize;
                j["color"] = vec(t->color, 4);
                j["position"] = vec(obj->position(), 3);
                j["pixelInset"] = vec(t->pixelInset, 4);
                j["active"] = c->isActive();
            } else if (auto* i = dynamic_cast<ImageOverlay*>(c)) {
                j["object"] = obj->name();
                j["kind"] = "image";
                j["text"] = "";
                j["fontSize"] = 0;
                j["color"] = vec(i->color, 4);
                j["position"] = vec(obj->position(), 3);
                j["pixelInset"] = vec(i->pixelInset, 4);
                j["active"] = c->isActive();
                // JSON null marks an image overlay that has no image set.
                j["image"] = i->image ? Json(i->image->name) : Json();
            } else {
                continue;
            }
            out.push_back(std::move(j));
        }
    }
    return out;
}

}  // namespace vollary
