#pragma once
// Per-frame input: keys, mouse buttons, touches, typed text, game controllers, whether the game
// has the player's attention (window focus, a visible page), the virtual buttons "Jump", "Flap",
// "Back" and "Pause" and the axis "Vertical". Positions are pixels from the top-left corner of the
// screen. Everything a platform reports arrives here as a queued event, so a run's input is the
// list of events of its frames.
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

// Controller buttons, named by their place on the pad (A is the lower face button). Every attached
// controller feeds the same buttons. The last six are not fed: they follow the axes (a stick pushed
// past half way, a trigger pulled past half way, released again under a third).
enum class PadButton : int {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    StickUp,
    StickDown,
    StickLeft,
    StickRight,
    LeftTrigger,
    RightTrigger,
    Count
};
// Sticks from -1 to 1 (y positive down, as controllers report it); triggers from 0 to 1.
enum class PadAxis : int { LeftX, LeftY, LeftTrigger, RightTrigger, Count };
std::optional<PadButton> padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton button);
std::optional<PadAxis> padAxisFromName(std::string_view name);

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.f};
    glm::vec2 deltaPosition{0.f};
};

// One thing the platform fed in, as queued for the next frame. Replays keep these as they were.
struct InputEvent {
    enum Kind : uint8_t { KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, Wheel, TouchEv, Text, Focus, PadDown, PadUp, PadMove };
    Kind kind = KeyDown;
    Key key = Key::Space;
    glm::vec2 at{0.f};
    float value = 0;  // wheel notches; a controller axis's position
    int id = 0;       // touch id, mouse button, controller button or axis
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
    uint32_t heldPad = 0;  // bit b: controller button b
    std::array<float, static_cast<size_t>(PadAxis::Count)> padAxes{};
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

    // Controllers: any attached one (see PadButton for the derived stick and trigger buttons).
    bool padButtonDown(PadButton b) const { return pad_[padIdx(b)].down; }
    bool padButton(PadButton b) const { return pad_[padIdx(b)].held; }
    bool padButtonUp(PadButton b) const { return pad_[padIdx(b)].up; }
    float padAxis(PadAxis a) const { return axes_[static_cast<size_t>(a)]; }

    // The player's attention: false while the window has no focus, is minimised or the page is
    // hidden (as last reported). focusLost() is true in a frame whose events took the focus away
    // (also when it came back within the same frame), focusGained() in one whose events gave it back.
    bool focused() const { return focused_; }
    bool focusLost() const { return focusLost_; }
    bool focusGained() const { return focusGained_; }

    // The keys the player chose for flapping and for the light (Space and Shift unless set).
    Key flapKey() const { return flapKey_; }
    Key lightKey() const { return lightKey_; }
    void setFlapKey(Key k) { flapKey_ = k; }
    void setLightKey(Key k) { lightKey_ = k; }
    static constexpr Key kDefaultFlapKey = Key::Space;
    static constexpr Key kDefaultLightKey = Key::Shift;

    // "Jump" (lights the scene): the flap and light keys, both Ctrl keys, the right mouse button,
    // the controller's A and either trigger. "Flap": the flap key and A. "Back": Escape and B.
    // "Pause": Escape, B and Start. Unknown names read as not pressed.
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
    void pressPad(PadButton b);
    void releasePad(PadButton b);
    void movePadAxis(PadAxis a, float value);
    // Releases everything held (keys, mouse buttons, controller buttons and axes), as events; for a
    // window that loses the focus while keys are down, or a controller that is unplugged.
    void releaseAll();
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
    static size_t padIdx(PadButton b) { return static_cast<size_t>(b); }
    bool keyOrPad(bool (Input::*key)(Key) const, bool (Input::*pad)(PadButton) const, std::string_view name) const;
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
    std::array<KeyState, static_cast<size_t>(PadButton::Count)> pad_{};
    std::array<float, static_cast<size_t>(PadAxis::Count)> axes_{};
    bool focused_ = true, focusLost_ = false, focusGained_ = false;
    Key flapKey_ = kDefaultFlapKey, lightKey_ = kDefaultLightKey;
};

}  // namespace vollary
