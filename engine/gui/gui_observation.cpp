/*
 * Read-only queries on what the GUI has recorded. They work on the state held in impl_: the
 * control records feed the focused caption, the JSON dump and the caption lookups, while text
 * focus comes from a key string. A lookup walks the records in order to a rectangle, and
 * findControl reduces that rectangle to its centre.
 */
#include "engine/gui/gui_impl.h"

namespace vollary {

using namespace gui_detail;

// ---- observations ----

const std::vector<GuiControlRecord>& Gui::controls() const { return impl_->controls; }
const GuiDrawList& Gui::drawList() const { return impl_->drawList; }
bool Gui::hasTextFocus() const { return !impl_->focusKey.empty(); }

// The first record that is focused, or whose focusedCell is a valid index, wins. A negative or too
// large index counts as no focused cell.
std::optional<std::string> Gui::focusedCaption() const {
    for (const auto& c : impl_->controls) {
        if (c.focused) return c.text;
        if (c.focusedCell >= 0 && c.focusedCell < static_cast<int>(c.cells.size()))
            return c.cells[static_cast<size_t>(c.focusedCell)].text;
    }
    return std::nullopt;
}

namespace {
Json rectJson(const GuiRect& r) { return Json::array({r.x, r.y, r.w, r.h}); }
Json edgesJson(const GuiEdges& e) { return Json::array({e.left, e.right, e.top, e.bottom}); }
}  // namespace

nlohmann::ordered_json controlToJson(const GuiControlRecord& c) {
    Json j;
    j["kind"] = c.kind;
    j["text"] = c.text;
    j["rect"] = rectJson(c.rect);
    // A control outside any window gets an explicit null, so the key is still present.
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
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const auto& cell = c.cells[i];
            Json jc{{"text", cell.text}, {"rect", rectJson(cell.rect)}, {"locked", cell.locked}};
            if (static_cast<int>(i) == c.focusedCell) jc["focused"] = true;
            cells.push_back(std::move(jc));
        }
        j["cells"] = std::move(cells);
        j["selected"] = c.selected;
    }
    // Only the control with the keyboard focus says so.
    if (c.focused) j["focused"] = true;
    return j;
}

nlohmann::ordered_json Gui::dump() const {
    Json out = Json::array();
    for (const auto& c : impl_->controls) out.push_back(controlToJson(c));
    return out;
}

std::optional<GuiRect> Gui::findControlRect(std::string_view caption, std::string_view kind, int nth) const {
    int seen = 0;
    // Runs only after a caption has matched, because && stops early. So seen counts matches, and
    // nth = 1 returns the second one.
    const auto take = [&]() { return seen++ == nth; };
    for (const auto& c : impl_->controls) {
        if (!kind.empty() && c.kind != kind) continue;
        // A grid is found by its cells' captions, not by its own text.
        if (c.kind == "grid") {
            for (const auto& cell : c.cells)
                if (cell.text == caption && take()) return cell.rect;
            continue;
        }
        // Skipped even when the caller asks for that kind by name.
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
