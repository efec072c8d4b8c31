#pragma once
// STUB: contract only; the GUI engineer replaces this file and keeps these signatures.
#include <glm/vec2.hpp>

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vollary {

class Input;

class Gui {
public:
    // Once per frame before the GUI passes: the frame's input and screen size in pixels.
    void beginFrame(const Input& input, int screenWidth, int screenHeight) { (void)input; (void)screenWidth; (void)screenHeight; }
    // Each frame runs every GUI hook twice: a layout pass, then a pass that draws and handles input.
    void beginPass(bool layoutPass) { (void)layoutPass; }
    void endPass() {}
    void endFrame() {}
    // Every control of the latest draw pass, in drawing order, as the runner's dump lists them.
    nlohmann::ordered_json dump() const { return nlohmann::ordered_json::array(); }
    // Centre (pixels from top-left) of the nth control (0-based) whose caption is exactly `caption`;
    // kind empty means any kind.
    std::optional<glm::vec2> findControl(std::string_view caption, std::string_view kind, int nth) const {
        (void)caption; (void)kind; (void)nth;
        return std::nullopt;
    }
};

}  // namespace vollary
