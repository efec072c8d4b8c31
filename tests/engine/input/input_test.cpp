#include <gtest/gtest.h>

#include "engine/input/input.h"

using namespace vollary;

TEST(Input, KeyGoesDownHeldUp) {
    Input in;
    in.pressKey(Key::Space);
    in.beginFrame(1 / 60.f);
    EXPECT_TRUE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.key(Key::Space));
    EXPECT_TRUE(in.buttonDown("Jump"));
    in.beginFrame(1 / 60.f);
    EXPECT_FALSE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.button("Jump"));
    in.releaseKey(Key::Space);
    in.beginFrame(1 / 60.f);
    EXPECT_TRUE(in.keyUp(Key::Space));
    EXPECT_FALSE(in.key(Key::Space));
}

TEST(Input, JumpIsSpaceAndBothCtrlKeys) {
    for (Key k : {Key::Space, Key::LeftCtrl, Key::RightCtrl}) {
        Input in;
        in.pressKey(k);
        in.beginFrame(0.016f);
        EXPECT_TRUE(in.buttonDown("Jump"));
    }
    Input in;
    in.pressKey(Key::Return);
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_FALSE(in.buttonDown("Fire"));
}

TEST(Input, TouchPhasesBeganStationaryMovedEnded) {
    Input in;
    in.touch(1, TouchPhase::Began, {10, 20});
    in.beginFrame(0.016f);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.touch(1, TouchPhase::Moved, {15, 20});
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(in.touches()[0].deltaPosition.x, 5.f);
    in.touch(1, TouchPhase::Ended, {15, 20});
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, VerticalAxisRawAndSmoothed) {
    Input in;
    in.pressKey(Key::W);
    in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), 1.f);
    EXPECT_NEAR(in.axis("Vertical"), 0.3f, 1e-5);
    for (int i = 0; i < 10; ++i) in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 1.f);
    in.releaseKey(Key::W);
    in.pressKey(Key::Down);
    in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), -1.f);
    EXPECT_NEAR(in.axis("Vertical"), -0.3f, 1e-5);  // snaps through zero on reversal
}

TEST(Input, MouseDownAndUpInOneFrameBothReport) {
    Input in;
    in.mouseDown({5, 5});
    in.mouseUp({6, 6});
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonDown(0));
    EXPECT_TRUE(in.mouseButtonUp(0));
    EXPECT_FALSE(in.mouseButton(0));
    EXPECT_FALSE(in.mouseButtonDown(1));
}
