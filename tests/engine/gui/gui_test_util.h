#pragma once
#include <functional>

#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "tests/support/gui_frame.h"

namespace vollary::test {

// Runs frames the way the engine does: input, layout pass, draw pass.
struct GuiHarness {
    Input input;
    Gui gui;
    int width = 1080, height = 1920;

    void frame(const std::function<void()>& ui) { runGuiFrame(gui, input, width, height, ui); }

    // A skin with round numbers so rectangles can be checked by hand.
    GuiSkin& plainSkin() {
        GuiSkin& s = gui.skin("Plain");
        for (GuiStyle* st : {&s.label, &s.button, &s.toggle, &s.textField, &s.box}) {
            st->margin = {4, 4, 4, 4};
            st->padding = {2, 2, 2, 2};
            st->fontSize = 20;
            st->fixedWidth = st->fixedHeight = 0;
            st->border = {};
        }
        s.label.wordWrap = false;
        s.toggle.padding = {30, 0, 0, 0};
        s.window.padding = {10, 10, 10, 10};
        return s;
    }

    const GuiControlRecord& control(const std::string& kind, int nth = 0) const {
        int seen = 0;
        for (const auto& c : gui.controls())
            if (c.kind == kind && seen++ == nth) return c;
        static GuiControlRecord none;
        return none;
    }
};

}  // namespace vollary::test
