#pragma once
// Per-frame input: keys, mouse button 0, touches, typed text, the virtual button "Jump" and
// the axis "Vertical". Positions are pixels from the top-left corner of the screen.
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

enum class Key : int {
    Space,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Return,
    Backspace,
    Tab,
    LeftCtrl,
    RightCtrl,
    Shift,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Count
};
// "space", "escape", "a", "0", ... as the scenario runner spells them.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };
std::optional<TouchPhase> touchPhaseFromName(std::string_view name);
std::string_view touchPhaseName(TouchPhase phase);

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.f};
    glm::vec2 deltaPosition{0.f};
};

// One thing the platform fed in, as queued for the next frame. Replays keep these as they were.
struct InputEvent {
    enum Kind : uint8_t { KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, Wheel, TouchEv, Text, Focus };
    Kind kind = KeyDown;
    Key key = Key::Space;
    glm::vec2 at{0.f};
    float value = 0;  // wheel notches
    int id = 0;       // touch id, or mouse button
    TouchPhase phase = TouchPhase::Began;
    bool gained = true;  // focus
    std::string text;
};

// What input carries from one frame to the next (held keys and buttons, the pointer, the touches,
// the smoothed axis): the state a replay that starts in the middle of a session begins from.
struct InputCarry {
    std::vector<Key> heldKeys;
    uint8_t heldButtons = 0;  // bit b: mouse button b
    glm::vec2 mouse{0.f};
    std::vector<Touch> touches;
    float vertical = 0;
    bool focused = true;
};

class Input {
public:
    // ---- what the game reads ----
    bool keyDown(Key k) const { return keys_[idx(k)].down; }  // went down this frame
    bool key(Key k) const { return keys_[idx(k)].held; }      // held
    bool keyUp(Key k) const { return keys_[idx(k)].up; }      // went up this frame
    bool anyKeyDown() const;

    // Mouse buttons: 0 the left (the one that clicks), 1 the right, 2 the middle. The pointer
    // position is the last known one.
    static constexpr int kMouseButtons = 3;
    bool mouseButtonDown(int button = 0) const { return validButton(button) && mouse_[button].down; }
    bool mouseButton(int button = 0) const { return validButton(button) && mouse_[button].held; }
    bool mouseButtonUp(int button = 0) const { return validButton(button) && mouse_[button].up; }
    glm::vec2 mousePosition() const { return mousePos_; }
    float wheelDelta() const { return wheel_; }

    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }

    // Text typed this frame (UTF-8), and backspaces typed this frame.
    const std::string& typedText() const { return typed_; }
    // Whether the window or page has the keyboard focus (as last reported).
    bool focused() const { return focused_; }

    // "Jump": space, Shift, both Ctrl keys and the right mouse button. Unknown names read as not
    // pressed.
    bool buttonDown(std::string_view name) const;
    bool button(std::string_view name) const;
    bool buttonUp(std::string_view name) const;
    // "Vertical": up/W positive, down/S negative. Raw is -1, 0 or 1; the smoothed value moves
    // toward it at 3 units per second and snaps to 0 when the direction reverses.
    float axis(std::string_view name) const;
    float axisRaw(std::string_view name) const;

    // ---- what the platform feeds; applied at the start of the next frame ----
    void pressKey(Key k);
    void releaseKey(Key k);
    void mouseDown(glm::vec2 at, int button = 0);
    void mouseUp(glm::vec2 at, int button = 0);
    void mouseMove(glm::vec2 at);
    void wheel(float delta);
    void touch(int id, TouchPhase phase, glm::vec2 at);
    void type(std::string_view utf8);
    // The window or page gained or lost the keyboard focus.
    void focus(bool gained);
    // An event as a recording kept it.
    void push(InputEvent event);

    // The events queued for the next frame, in order.
    const std::vector<InputEvent>& queued() const { return queue_; }
    InputCarry carry() const;
    void restore(const InputCarry& carry);

    // Turns the queued events into this frame's state.
    void beginFrame(float dt);

private:
    struct KeyState {
        bool down = false, held = false, up = false;
    };
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    static bool validButton(int b) { return b >= 0 && b < kMouseButtons; }
    using Event = InputEvent;
    std::array<KeyState, static_cast<size_t>(Key::Count)> keys_{};
    std::array<KeyState, kMouseButtons> mouse_{};
    glm::vec2 mousePos_{0.f};
    float wheel_ = 0;
    std::vector<Touch> touches_;
    std::string typed_;
    std::vector<Event> queue_;
    float vertical_ = 0;
    bool focused_ = true;
};

}  // namespace vollary
