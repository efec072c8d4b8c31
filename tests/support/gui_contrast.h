#pragma once
// The contrast of every caption of a GUI draw list against what is painted under it: the images
// and solid rectangles drawn before it that cover the middle of its line, blended in drawing order
// over the 3D view behind (taken as the arcade's sky), by the relative luminance of sRGB.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gui/gui.h"

namespace vollary::test {

inline double relativeLuminance(glm::vec3 c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

inline double contrastRatio(glm::vec3 a, glm::vec3 b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of an image command at a screen point: its image's pixel there (nine-slice ignored:
// the middle of a panel is its fill) times its tint, or the tint alone for a solid rectangle.
inline glm::vec4 paintAt(const GuiDrawCommand& c, glm::vec2 p) {
    glm::vec4 col = c.colour;
    if (c.image && c.image->width > 0 && c.image->height > 0) {
        // Text stands away from the border, where a nine-sliced panel stretches its middle.
        (void)p;
        const int x = c.image->width / 2, y = c.image->height / 2;
        const uint8_t* px = &c.image->pixels[(static_cast<size_t>(y) * c.image->width + x) * 4];
        col *= glm::vec4(px[0], px[1], px[2], px[3]) / 255.f;
    }
    return col;
}

struct LowContrast {
    std::string text;
    double ratio;
};

// Captions under `minimum` against their panel, for a draw list.
inline std::vector<LowContrast> lowContrastText(const GuiDrawList& list, double minimum,
                                                glm::vec3 behind = {0.55f, 0.72f, 0.88f}) {
    std::vector<LowContrast> out;
    const auto& cmds = list.commands;
    for (size_t i = 0; i < cmds.size(); ++i) {
        const GuiDrawCommand& t = cmds[i];
        if (t.kind != GuiDrawCommand::Kind::Text || t.text.find_first_not_of(" \t") == std::string::npos) continue;
        const glm::vec2 p{t.rect.x + std::min(t.rect.w, 4.f), t.rect.y + t.rect.h * 0.5f};
        glm::vec3 under = behind;
        for (size_t j = 0; j < i; ++j) {
            const GuiDrawCommand& c = cmds[j];
            if (c.kind != GuiDrawCommand::Kind::Image || !c.rect.contains(p) || !c.clip.contains(p)) continue;
            const glm::vec4 paint = paintAt(c, p);
            under = glm::vec3(paint) * paint.a + under * (1.f - paint.a);
        }
        const glm::vec3 ink = glm::vec3(t.colour) * t.colour.a + under * (1.f - t.colour.a);
        const double r = contrastRatio(ink, under);
        if (r < minimum) out.push_back({t.text, r});
    }
    return out;
}

}  // namespace vollary::test
