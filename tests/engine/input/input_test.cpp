/*
 * Feeds key, mouse and touch events into an Input, calls beginFrame, and reads the result through
 * queries by key, button, axis or touch. Each test follows that order: events first, then
 * beginFrame, then the checks. Down and up edges last for one frame, while held state carries on
 * until a release is fed in.
 */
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
    // A frame without new events ends the down edge but leaves the key held.
    in.beginFrame(1 / 60.f);
    EXPECT_FALSE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.button("Jump"));
    in.releaseKey(Key::Space);
    in.beginFrame(1 / 60.f);
    EXPECT_TRUE(in.keyUp(Key::Space));
    EXPECT_FALSE(in.key(Key::Space));
}

TEST(Input, JumpIsSpaceShiftBothCtrlKeysAndTheRightMouseButton) {
    for (Key k : {Key::Space, Key::Shift, Key::LeftCtrl, Key::RightCtrl}) {
        // A fresh Input for each key, so Jump can only come from the key under test.
        Input in;
        in.pressKey(k);
        in.beginFrame(0.016f);
        EXPECT_TRUE(in.buttonDown("Jump")) << keyName(k);
        in.releaseKey(k);
        in.beginFrame(0.016f);
        EXPECT_TRUE(in.buttonUp("Jump")) << keyName(k);
    }
    Input in;
    in.pressKey(Key::Return);
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_FALSE(in.buttonDown("Fire"));
    EXPECT_EQ(keyFromName("shift"), Key::Shift);
}

TEST(Input, MouseButtonsAreSeparateAndOnlyTheRightOneIsJump) {
    Input in;
    in.mouseDown({10, 20}, 1);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonDown(1));
    EXPECT_FALSE(in.mouseButton(0)) << "a right press is no click";
    EXPECT_TRUE(in.button("Jump"));
    // Button 1 has not been released yet, so both buttons are held after the next frame.
    in.mouseDown({10, 20}, 0);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonDown(0));
    EXPECT_TRUE(in.mouseButton(1)) << "held through the left press";
    in.mouseUp({10, 20}, 1);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonUp(1));
    EXPECT_TRUE(in.mouseButton(0));
    EXPECT_FALSE(in.button("Jump")) << "the left button does not light";
    in.mouseDown({0, 0}, 7);  // no such button: ignored
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.mouseButton(7));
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
    // An ended touch is listed for one frame and is gone in the next.
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, VerticalAxisRawAndSmoothed) {
    Input in;
    in.pressKey(Key::W);
    in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), 1.f);
    // The raw axis jumps to 1 at once, while the smoothed one moves 0.3 in a 0.1 s frame, which is
    // 3 per second.
    EXPECT_NEAR(in.axis("Vertical"), 0.3f, 1e-5);
    // Ten more steps of 0.3 would reach 3.3, so this also shows that the axis stops at 1.
    for (int i = 0; i < 10; ++i) in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 1.f);
    in.releaseKey(Key::W);
    in.pressKey(Key::Down);
    in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), -1.f);
    // Without the snap, one step down from 1 would leave 0.7.
    EXPECT_NEAR(in.axis("Vertical"), -0.3f, 1e-5);  // snaps through zero on reversal
}

TEST(Input, MouseDownAndUpInOneFrameBothReport) {
    Input in;
    in.mouseDown({5, 5});
    // The release comes before any beginFrame, so a click shorter than a frame must keep both
    // edges although the button ends up not held.
    in.mouseUp({6, 6});
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonDown(0));
    EXPECT_TRUE(in.mouseButtonUp(0));
    EXPECT_FALSE(in.mouseButton(0));
    EXPECT_FALSE(in.mouseButtonDown(1));
}
