#pragma once
// One GUI frame run the way the engine runs it, without an engine: the input of the frame, the
// layout pass, then the pass that draws and handles input with the rectangles it laid out.
#include <functional>

#include "engine/gui/gui.h"
#include "engine/input/input.h"

namespace vollary::test {

inline void runGuiFrame(Gui& gui, Input& input, int width, int height, const std::function<void()>& ui,
                        float dt = 1.f / 60.f) {
    input.beginFrame(dt);
    gui.beginFrame(input, width, height);
    gui.beginPass(true);
    ui();
    gui.endPass();
    gui.beginPass(false);
    ui();
    gui.endPass();
    gui.endFrame();
}

}  // namespace vollary::test
