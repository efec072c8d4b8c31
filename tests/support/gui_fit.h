#pragma once
// What a player sees cut off in a GUI pass: text lines that run past the area that clips them (the
// window, or a scroll view across), and button captions that do not stand on one line.
//
//   for (const auto& cut : clippedText(engine->gui())) ADD_FAILURE() << cut;
#include <string>
#include <vector>

#include "engine/gui/gui.h"
#include "engine/text/font.h"

namespace vollary::test {

inline std::vector<std::string> clippedText(const Gui& gui) {
    std::vector<std::string> out;
    GuiRect window{};
    for (const auto& c : gui.controls())
        if (c.kind == "window") window = c.rect;
    for (const GuiDrawCommand& c : gui.drawList().commands) {
        if (c.kind != GuiDrawCommand::Kind::Text) continue;
        const GuiRect& k = c.clip;
        // A scroll view clips its rows above and below by design; across, nothing may be cut.
        const bool scrolled = k.y > window.y + 0.5f || k.bottom() < window.bottom() - 0.5f;
        const bool across = c.rect.x < k.x - 0.5f || c.rect.right() > k.right() + 0.5f;
        const bool down = !scrolled && (c.rect.y < k.y - 0.5f || c.rect.bottom() > k.bottom() + 0.5f);
        if (across || down)
            out.push_back("'" + c.text + "' at [" + std::to_string(c.rect.x) + ", " + std::to_string(c.rect.y) + ", " +
                          std::to_string(c.rect.w) + ", " + std::to_string(c.rect.h) + "] cut by [" +
                          std::to_string(k.x) + ", " + std::to_string(k.y) + ", " + std::to_string(k.w) + ", " +
                          std::to_string(k.h) + "]");
    }
    return out;
}

// Buttons whose caption needs more than one line.
inline std::vector<std::string> wrappedButtons(const Gui& gui) {
    std::vector<std::string> out;
    for (const auto& c : gui.controls()) {
        if (c.kind != "button" || c.text.empty()) continue;
        int lines = 0;
        for (const GuiDrawCommand& d : gui.drawList().commands)
            if (d.kind == GuiDrawCommand::Kind::Text && d.rect.y >= c.rect.y - 0.5f &&
                d.rect.bottom() <= c.rect.bottom() + 0.5f && d.rect.x >= c.rect.x - 0.5f &&
                d.rect.right() <= c.rect.right() + 0.5f && c.text.find(d.text) != std::string::npos)
                ++lines;
        if (lines > 1) out.push_back("'" + c.text + "' on " + std::to_string(lines) + " lines");
    }
    return out;
}

}  // namespace vollary::test
