/*
 * Checks how key, mouse, touch, controller and focus events become state that a game can ask for
 * once per frame. The tests feed events, call `beginFrame` with the frame's duration, and then
 * ask; the answers describe the frame just begun. Down and up answers hold for a single frame,
 * while held answers last until the release. Named buttons such as "Jump" and the axes are worked
 * out from the same events, so several devices can drive one name.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/input/input.h"

using namespace vollary;

TEST(Input, KeyGoesDownHeldUp) {
    Input in;
    in.pressKey(Key::Space);
    in.beginFrame(1 / 60.f);
    EXPECT_TRUE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.key(Key::Space));
    EXPECT_TRUE(in.buttonDown("Jump"));
    // No new event: the down answer ends after one frame, while the held one goes on.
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
        // A fresh Input for each key, so that no key's state can hide or cause the next one's
        // press.
        Input in;
        in.pressKey(k);
        in.beginFrame(0.016f);
        EXPECT_TRUE(in.buttonDown("Jump")) << keyName(k);
        in.releaseKey(k);
        in.beginFrame(0.016f);
        EXPECT_TRUE(in.buttonUp("Jump")) << keyName(k);
    }
    Input in;
    // A key bound to neither name shows that the buttons don't simply react to any key.
    in.pressKey(Key::Return);
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_FALSE(in.buttonDown("Fire"));
    // Key names are found in lower case too.
    EXPECT_EQ(keyFromName("shift"), Key::Shift);
}

TEST(Input, MouseButtonsAreSeparateAndOnlyTheRightOneIsJump) {
    Input in;
    in.mouseDown({10, 20}, 1);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonDown(1));
    EXPECT_FALSE(in.mouseButton(0)) << "a right press is no click";
    EXPECT_TRUE(in.button("Jump"));
    in.mouseDown({10, 20}, 0);
    // The right button was not released, so it stays held while the left one reports its press.
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonDown(0));
    EXPECT_TRUE(in.mouseButton(1)) << "held through the left press";
    in.mouseUp({10, 20}, 1);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonUp(1));
    EXPECT_TRUE(in.mouseButton(0));
    // The right button went up in this frame and the left is still held, so a left button bound to
    // "Jump" would show here.
    EXPECT_FALSE(in.button("Jump")) << "the left button does not light";
    in.mouseDown({0, 0}, 7);  // no such button: ignored
    in.beginFrame(0.016f);
    // Asking for a button that doesn't exist has to be harmless as well, and answers false.
    EXPECT_FALSE(in.mouseButton(7));
}

TEST(Input, TouchPhasesBeganStationaryMovedEnded) {
    Input in;
    in.touch(1, TouchPhase::Began, {10, 20});
    in.beginFrame(0.016f);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    // A finger that sends nothing stays in the list and becomes Stationary.
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.touch(1, TouchPhase::Moved, {15, 20});
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    // The move from x = 10 to x = 15 gives a delta of 5.
    EXPECT_FLOAT_EQ(in.touches()[0].deltaPosition.x, 5.f);
    in.touch(1, TouchPhase::Ended, {15, 20});
    in.beginFrame(0.016f);
    // An ended touch stays listed for this one frame so that its end can be seen; the next frame
    // drops it.
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, VerticalAxisRawAndSmoothed) {
    Input in;
    in.pressKey(Key::W);
    in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), 1.f);
    // The raw axis jumps to 1 at once, while the smoothed one climbs by 3 per second: 0.1 s gives
    // 0.3.
    EXPECT_NEAR(in.axis("Vertical"), 0.3f, 1e-5);
    // Ten more frames would bring it to 3.3, so it has to stop at 1.
    for (int i = 0; i < 10; ++i) in.beginFrame(0.1f);
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 1.f);
    // Both changes fall in one frame, so the axis goes straight from one direction to the other.
    // Counting down from 1 would give 0.7; starting again from zero gives -0.3.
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
    // Both edges are reported even though the button is already up again, so a quick click isn't
    // lost between two frames.
    EXPECT_TRUE(in.mouseButtonDown(0));
    EXPECT_TRUE(in.mouseButtonUp(0));
    EXPECT_FALSE(in.mouseButton(0));
    EXPECT_FALSE(in.mouseButtonDown(1));
}

TEST(Input, VirtualButtonsByKeyAndControllerButton) {
    struct Case {
        const char* what;
        // Each row sets either a key or a controller button and leaves the other empty.
        std::optional<Key> key;
        std::optional<PadButton> pad;
        // The expected answer for each named button. One input may drive several: space is both
        // "Jump" and "Flap", Escape both "Back" and "Pause".
        bool jump, flap, back, pause;
    };
    const Case cases[] = {
        {"space", Key::Space, {}, true, true, false, false},
        {"shift", Key::Shift, {}, true, false, false, false},
        {"escape", Key::Escape, {}, false, false, true, true},
        {"return", Key::Return, {}, false, false, false, false},
        {"A", {}, PadButton::A, true, true, false, false},
        {"B", {}, PadButton::B, false, false, true, true},
        {"Start", {}, PadButton::Start, false, false, false, true},
        {"X", {}, PadButton::X, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Input per row keeps the rows independent of each other.
        Input in;
        if (c.key) in.pressKey(*c.key);
        if (c.pad) in.pressPad(*c.pad);
        in.beginFrame(0.016f);
        EXPECT_EQ(in.buttonDown("Jump"), c.jump);
        EXPECT_EQ(in.buttonDown("Flap"), c.flap);
        EXPECT_EQ(in.buttonDown("Back"), c.back);
        EXPECT_EQ(in.buttonDown("Pause"), c.pause);
        if (c.key) in.releaseKey(*c.key);
        if (c.pad) in.releasePad(*c.pad);
        in.beginFrame(0.016f);
        // Whatever went down under a name must also come up under it.
        EXPECT_EQ(in.buttonUp("Jump"), c.jump);
        EXPECT_EQ(in.buttonUp("Flap"), c.flap);
        EXPECT_FALSE(in.button("Pause"));
    }
}

TEST(Input, ChosenKeysReplaceSpaceAndShift) {
    Input in;
    in.setFlapKey(Key::F);
    in.setLightKey(Key::L);
    // Space and Shift are never released in this test, so they stay held, without effect, through
    // all the checks below.
    in.pressKey(Key::Space);
    in.pressKey(Key::Shift);
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.buttonDown("Flap"));
    EXPECT_FALSE(in.button("Jump"));
    in.pressKey(Key::F);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.buttonDown("Flap"));
    EXPECT_TRUE(in.buttonDown("Jump")) << "the flap key lights too, as space did";
    // The flap key goes up in the same frame as the light key goes down, so from here "Jump" is
    // held by L alone.
    in.releaseKey(Key::F);
    in.pressKey(Key::L);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_FALSE(in.button("Flap"));
}

TEST(Input, SticksAndTriggersPressPastHalfWayAndReleaseUnderAThird) {
    Input in;
    struct Step {
        // The same value can mean different things: 0.4 on the way up is not yet a press, but
        // after 0.6 it still counts as held. Only 0.3 lets go, so a stick trembling around the
        // middle doesn't press again and again.
        float value;
        bool held, down, up;
    };
    // Left stick pushed down (y positive), through the hysteresis band and back.
    const Step steps[] = {{0.4f, false, false, false}, {0.6f, true, true, false}, {0.4f, true, false, false},
                          {0.6f, true, false, false},  {0.3f, false, false, true}, {-0.7f, false, false, false}};
    // One Input goes through all the steps, so their order matters: each result depends on the
    // state before it.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        in.movePadAxis(PadAxis::LeftY, s.value);
        in.beginFrame(0.016f);
        EXPECT_EQ(in.padButton(PadButton::StickDown), s.held);
        EXPECT_EQ(in.padButtonDown(PadButton::StickDown), s.down);
        EXPECT_EQ(in.padButtonUp(PadButton::StickDown), s.up);
    }
    // Still the frame of the last step: the axis went from the down side to the up side and
    // presses the opposite button.
    EXPECT_TRUE(in.padButtonDown(PadButton::StickUp)) << "-0.7 is up";
    in.movePadAxis(PadAxis::RightTrigger, 0.9f);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.button("Jump")) << "a trigger held lights";
    // A trigger only lights; it must not flap.
    EXPECT_FALSE(in.buttonDown("Flap"));
    in.movePadAxis(PadAxis::LeftX, 7.f);  // out of range: clamped
    in.beginFrame(0.016f);
    EXPECT_FLOAT_EQ(in.padAxis(PadAxis::LeftX), 1.f);
    in.pressPad(PadButton::StickLeft);  // derived buttons are not fed
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.padButton(PadButton::StickLeft));
}

TEST(Input, FocusLostAndGainedAreEventsOfTheirFrame) {
    Input in;
    EXPECT_TRUE(in.focused());
    in.pressKey(Key::Space);
    in.pressPad(PadButton::A);
    in.movePadAxis(PadAxis::LeftTrigger, 1.f);
    in.beginFrame(0.016f);
    // Letting go of everything is a separate call from the change of focus. The releases are
    // reported in the next frame like ordinary ones.
    in.releaseAll();
    in.focus(false);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.focusLost());
    EXPECT_FALSE(in.focused());
    EXPECT_TRUE(in.keyUp(Key::Space));
    EXPECT_TRUE(in.padButtonUp(PadButton::A));
    EXPECT_FALSE(in.button("Jump")) << "nothing stays held while away";
    // Repeating the state it is already in makes no event.
    in.focus(false);
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.focusLost()) << "already away";
    // Starts away and ends focused. Both changes are kept for the frame, while `focused` follows
    // the last call.
    in.focus(true);
    in.focus(false);
    in.focus(true);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.focusGained());
    EXPECT_TRUE(in.focusLost()) << "away and back within one frame still counts as having looked away";
    EXPECT_TRUE(in.focused());
    // Like key edges, the focus events are gone one frame later.
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.focusGained());
    EXPECT_FALSE(in.focusLost());
}
