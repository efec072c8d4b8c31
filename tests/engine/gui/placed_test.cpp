// Controls placed at a rectangle, outside the automatic layout.
#include <gtest/gtest.h>

#include "tests/engine/gui/gui_test_util.h"

using namespace vollary;
using namespace vollary::test;

TEST(GuiPlaced, StandAtTheirRectsWithoutMovingTheLaidOutControls) {
    GuiHarness h;
    GuiSkin& skin = h.plainSkin();
    auto ui = [&] {
        h.gui.setSkin(skin);
        h.gui.label("Top");
        h.gui.box(GuiRect{30, 30, 100, 90}, "Game Over");
        h.gui.button(GuiRect{40, 60, 80, 20}, "Try again.");
        h.gui.label("Below");
    };
    h.frame(ui);
    const auto& c = h.gui.controls();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[1].kind, "box");
    EXPECT_EQ(c[1].rect, (GuiRect{30, 30, 100, 90}));
    EXPECT_EQ(c[2].kind, "button");
    EXPECT_EQ(c[2].rect, (GuiRect{40, 60, 80, 20}));
    EXPECT_FALSE(c[2].window.has_value());
    // The second label comes straight below the first, as if the placed ones were not there.
    GuiHarness plain;
    GuiSkin& plainSkin = plain.plainSkin();
    plain.frame([&] {
        plain.gui.setSkin(plainSkin);
        plain.gui.label("Top");
        plain.gui.label("Below");
    });
    EXPECT_EQ(c[3].rect, plain.gui.controls()[1].rect);
}

TEST(GuiPlaced, AButtonClicksWhenPressedAndReleasedOverItsRect) {
    GuiHarness h;
    int clicks = 0;
    auto ui = [&] {
        if (h.gui.button(GuiRect{40, 90, 80, 20}, "Start Menu")) ++clicks;
    };
    struct Case {
        glm::vec2 down, up;
        int clicks;
    } cases[] = {
        {{41, 91}, {119, 109}, 1},  // inside, corner to corner
        {{80, 100}, {80, 120}, 0},  // released just below
        {{39, 100}, {80, 100}, 0},  // pressed just left of it
    };
    for (const Case& k : cases) {
        clicks = 0;
        h.input.mouseDown(k.down);
        h.frame(ui);
        h.input.mouseUp(k.up);
        h.frame(ui);
        EXPECT_EQ(clicks, k.clicks) << k.down.x << "," << k.down.y << " -> " << k.up.x << "," << k.up.y;
    }
}
