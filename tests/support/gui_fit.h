#pragma once
// What a player sees cut off in a GUI pass: text lines that run past the area that clips them (the
// window, or a scroll view across), and button captions that do not stand on one line.
//
//   for (const auto& cut : clippedText(engine->gui())) ADD_FAILURE() << cut;
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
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

// Where a point of the world stands on a w x h screen through the camera, in pixels from the
// top-left corner, as the renderer projects it.
inline glm::vec2 screenPoint(const Camera& camera, glm::vec3 world, int w, int h) {
    const glm::vec4 clip = camera.projectionMatrix(static_cast<float>(w) / static_cast<float>(h)) *
                           camera.viewMatrix() * glm::vec4(world, 1.f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x + 1.f) * 0.5f * static_cast<float>(w), (1.f - ndc.y) * 0.5f * static_cast<float>(h)};
}

// The screen points of an object and of each of its parts (its children, one level down).
inline std::vector<glm::vec2> screenPoints(const Camera& camera, const SceneObject& object, int w, int h) {
    std::vector<glm::vec2> out{screenPoint(camera, object.position(), w, h)};
    for (const SceneObject* part : object.children()) out.push_back(screenPoint(camera, part->position(), w, h));
    return out;
}

}  // namespace vollary::test
