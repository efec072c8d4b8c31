/*
 * Collects input events in a queue and turns them into per-frame state. The feeding methods check
 * their values and append. Once per frame beginFrame() clears the previous down and up marks,
 * applies the queue in order, then derives stick and trigger buttons and the smoothed vertical
 * axis. The queries read that result, so a fed event is not visible before the next beginFrame().
 * carry() and restore() take the lasting state out and put it back without marks or queued events.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/utf8_text.h"

namespace vollary {
namespace {
// A name's position is cast straight to the enum value and back, so the order must follow the
// enum. The assert below compares only the counts.
constexpr std::string_view kKeyNames[] = {
    "space", "escape", "up", "down", "left", "right", "return", "backspace", "tab", "lctrl", "rctrl", "shift",
    "a",     "b",      "c",  "d",    "e",    "f",     "g",      "h",         "i",   "j",     "k",     "l",
    "m",     "n",      "o",  "p",    "q",    "r",     "s",      "t",         "u",   "v",     "w",     "x",
    "y",     "z",      "0",  "1",    "2",    "3",     "4",      "5",         "6",   "7",     "8",     "9"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));
constexpr std::string_view kPhaseNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
// In the order of PadButton. fedByPlatform() relies on that order too: StickUp and everything
// after it are worked out from the axes.
constexpr std::string_view kPadNames[] = {"a",         "b",          "x",         "y",         "back",       "start",
                                          "leftshoulder", "rightshoulder", "dpup",   "dpdown",    "dpleft",     "dpright",
                                          "stickup",   "stickdown",  "stickleft", "stickright", "lefttrigger", "righttrigger"};
static_assert(std::size(kPadNames) == static_cast<size_t>(PadButton::Count));
constexpr std::string_view kAxisNames[] = {"leftx", "lefty", "lefttrigger", "righttrigger"};
static_assert(std::size(kAxisNames) == static_cast<size_t>(PadAxis::Count));
// A stick or trigger counts as pressed past half way and as released again under a third, so a
// hand resting near the middle does not chatter.
constexpr float kPressAt = 0.5f, kReleaseAt = 0.33f;
// The remaining buttons are set by beginFrame() from the axes, so events for them are refused.
bool fedByPlatform(PadButton b) { return static_cast<int>(b) < static_cast<int>(PadButton::StickUp); }
}  // namespace

std::optional<PadButton> padButtonFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kPadNames); ++i)
        if (kPadNames[i] == name) return static_cast<PadButton>(i);
    return std::nullopt;
}
// The value indexes the table directly, so b must be a real button and not Count.
std::string_view padButtonName(PadButton b) { return kPadNames[static_cast<size_t>(b)]; }
std::optional<PadAxis> padAxisFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kAxisNames); ++i)
        if (kAxisNames[i] == name) return static_cast<PadAxis>(i);
    return std::nullopt;
}

std::optional<Key> keyFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kKeyNames); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}
std::string_view keyName(Key key) { return kKeyNames[static_cast<size_t>(key)]; }

std::optional<TouchPhase> touchPhaseFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kPhaseNames); ++i)
        if (kPhaseNames[i] == name) return static_cast<TouchPhase>(i);
    return std::nullopt;
}
std::string_view touchPhaseName(TouchPhase p) { return kPhaseNames[static_cast<size_t>(p)]; }

bool Input::anyKeyDown() const {
    // Looks at new presses only, of the keys and mouse button 0. Controller buttons and touches do
    // not count.
    return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.down; }) || mouse_[0].down;
}

// "Jump" is what lights the scene on a desktop: the flap key (which also flaps), the light key and
// the right mouse button, which light it without a flap; on a controller A and the triggers.
bool Input::keyOrPad(bool (Input::*key)(Key) const, bool (Input::*pad)(PadButton) const,
                     std::string_view name) const {
    // The caller passes one query for keys and the matching one for the pad, so the down, held and
    // up variants share a single table of names. A name not listed gives false.
    auto k = [&](Key x) { return (this->*key)(x); };
    auto p = [&](PadButton x) { return (this->*pad)(x); };
    if (name == "Jump")
        return k(flapKey_) || k(lightKey_) || k(Key::LeftCtrl) || k(Key::RightCtrl) || p(PadButton::A) ||
               p(PadButton::LeftTrigger) || p(PadButton::RightTrigger);
    if (name == "Flap") return k(flapKey_) || p(PadButton::A);
    if (name == "Back") return k(Key::Escape) || p(PadButton::B);
    if (name == "Pause") return k(Key::Escape) || p(PadButton::B) || p(PadButton::Start);
    return false;
}
bool Input::buttonDown(std::string_view name) const {
    // The right mouse button is added out here because keyOrPad() asks only keys and pad. The two
    // methods below do the same with their own queries.
    return keyOrPad(&Input::keyDown, &Input::padButtonDown, name) || (name == "Jump" && mouseButtonDown(1));
}
bool Input::button(std::string_view name) const {
    return keyOrPad(&Input::key, &Input::padButton, name) || (name == "Jump" && mouseButton(1));
}
bool Input::buttonUp(std::string_view name) const {
    return keyOrPad(&Input::keyUp, &Input::padButtonUp, name) || (name == "Jump" && mouseButtonUp(1));
}

// Keyboard only. Opposite directions held together cancel to 0, and any name other than "Vertical"
// gives 0.
float Input::axisRaw(std::string_view name) const {
    if (name != "Vertical") return 0;
    float v = 0;
    if (key(Key::Up) || key(Key::W)) v += 1;
    if (key(Key::Down) || key(Key::S)) v -= 1;
    return v;
}
// The smoothed counterpart of axisRaw(), brought up to date once per frame.
float Input::axis(std::string_view name) const { return name == "Vertical" ? vertical_ : 0.f; }

namespace {
template <class E>
E make(typename E::Kind kind) {
    // Fields that are not set keep their defaults, so each feeder fills in only what its kind
    // uses.
    E e;
    e.kind = kind;
    return e;
}
}  // namespace

void Input::pressKey(Key k) {
    auto e = make<Event>(Event::KeyDown);
    e.key = k;
    queue_.push_back(e);
}
void Input::releaseKey(Key k) {
    auto e = make<Event>(Event::KeyUp);
    e.key = k;
    queue_.push_back(e);
}
void Input::mouseDown(glm::vec2 at, int button) {
    // beginFrame() uses the button number as an array index without checking, so a bad one has to
    // be stopped here.
    if (!validButton(button)) return;
    auto e = make<Event>(Event::MouseDown);
    e.at = at;
    e.id = button;
    queue_.push_back(e);
}
void Input::mouseUp(glm::vec2 at, int button) {
    if (!validButton(button)) return;
    auto e = make<Event>(Event::MouseUp);
    e.at = at;
    e.id = button;
    queue_.push_back(e);
}
void Input::mouseMove(glm::vec2 at) {
    auto e = make<Event>(Event::MouseMove);
    e.at = at;
    queue_.push_back(e);
}
void Input::wheel(float d) {
    auto e = make<Event>(Event::Wheel);
    e.value = d;
    queue_.push_back(e);
}
void Input::touch(int id, TouchPhase phase, glm::vec2 at) {
    auto e = make<Event>(Event::TouchEv);
    e.id = id;
    e.phase = phase;
    e.at = at;
    queue_.push_back(e);
}
void Input::type(std::string_view utf8) {
    auto e = make<Event>(Event::Text);
    e.text = validUtf8(utf8);
    queue_.push_back(e);
}

void Input::pressPad(PadButton b) {
    if (!fedByPlatform(b)) return;
    auto e = make<Event>(Event::PadDown);
    e.id = static_cast<int>(b);
    queue_.push_back(e);
}
void Input::releasePad(PadButton b) {
    if (!fedByPlatform(b)) return;
    auto e = make<Event>(Event::PadUp);
    e.id = static_cast<int>(b);
    queue_.push_back(e);
}
void Input::movePadAxis(PadAxis a, float value) {
    auto e = make<Event>(Event::PadMove);
    e.id = static_cast<int>(a);
    // Triggers run from 0 to 1 and sticks from -1 to 1. So 1.7 on a stick becomes 1, -0.2 on a
    // trigger becomes 0, and a NaN or infinite value becomes 0.
    const float lo = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger ? 0.f : -1.f;
    e.value = std::isfinite(value) ? std::clamp(value, lo, 1.f) : 0.f;
    queue_.push_back(e);
}
// Queues releases for whatever the last beginFrame() left held. The state itself changes at the
// next beginFrame(), which then reports the ups as usual.
void Input::releaseAll() {
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k].held) releaseKey(static_cast<Key>(k));
    for (int b = 0; b < kMouseButtons; ++b)
        if (mouse_[static_cast<size_t>(b)].held) mouseUp(mousePos_, b);
    // releasePad() ignores the stick and trigger buttons. They come up when the axes below return
    // to 0.
    for (size_t b = 0; b < pad_.size(); ++b)
        if (pad_[b].held) releasePad(static_cast<PadButton>(b));
    for (size_t a = 0; a < axes_.size(); ++a)
        if (axes_[a] != 0) movePadAxis(static_cast<PadAxis>(a), 0.f);
}

namespace {
// Marks down only on a real change, so a repeated press while held is not a second one. A press
// and release in one frame leave down and up both set and held false.
void press(bool& held, bool& down) {
    if (!held) down = true;
    held = true;
}
void release(bool& held, bool& up) {
    if (held) up = true;
    held = false;
}
}  // namespace
void Input::focus(bool gained) {
    auto e = make<Event>(Event::Focus);
    e.gained = gained;
    queue_.push_back(e);
}

// Takes ready-made events and applies the same limits as the single feeders, because beginFrame()
// uses the ids and keys as array indices.
void Input::push(InputEvent e) {
    if ((e.kind == Event::MouseDown || e.kind == Event::MouseUp) && !validButton(e.id)) return;
    // Checked whatever the kind, so an event that has nothing to do with keys also needs a key
    // within range.
    if (static_cast<size_t>(e.key) >= static_cast<size_t>(Key::Count)) return;
    if (e.kind == Event::Text) e.text = validUtf8(e.text);
    if ((e.kind == Event::PadDown || e.kind == Event::PadUp) &&
        (e.id < 0 || !fedByPlatform(static_cast<PadButton>(e.id)) || e.id >= static_cast<int>(PadButton::Count)))
        return;
    if (e.kind == Event::PadMove) {
        // Tested before the cast, so movePadAxis() gets a real axis.
        if (e.id < 0 || e.id >= static_cast<int>(PadAxis::Count)) return;
        movePadAxis(static_cast<PadAxis>(e.id), e.value);  // held to the axis's range
        return;
    }
    queue_.push_back(std::move(e));
}

// Copies what outlasts a frame. Down and up marks, wheel movement, typed text and waiting events
// are left out.
InputCarry Input::carry() const {
    InputCarry c;
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k].held) c.heldKeys.push_back(static_cast<Key>(k));
    // One bit per button, with button 0 lowest: buttons 0 and 1 held give 3. The pad buttons below
    // are packed the same way.
    for (int b = 0; b < kMouseButtons; ++b)
        if (mouse_[static_cast<size_t>(b)].held) c.heldButtons |= static_cast<uint8_t>(1u << b);
    c.mouse = mousePos_;
    c.touches = touches_;
    c.vertical = vertical_;
    c.focused = focused_;
    // Includes the buttons derived from stick and triggers, so one resting between the two
    // thresholds keeps its pressed state.
    for (size_t b = 0; b < pad_.size(); ++b)
        if (pad_[b].held) c.heldPad |= 1u << b;
    c.padAxes = axes_;
    return c;
}

void Input::restore(const InputCarry& c) {
    // Resetting first clears the marks as well, so a key restored as held does not report a new
    // press.
    keys_ = {};
    for (Key k : c.heldKeys)
        if (static_cast<size_t>(k) < keys_.size()) keys_[idx(k)].held = true;
    mouse_ = {};
    for (int b = 0; b < kMouseButtons; ++b) mouse_[static_cast<size_t>(b)].held = (c.heldButtons >> b) & 1u;
    mousePos_ = c.mouse;
    touches_ = c.touches;
    vertical_ = c.vertical;
    focused_ = c.focused;
    pad_ = {};
    for (size_t b = 0; b < pad_.size(); ++b) pad_[b].held = (c.heldPad >> b) & 1u;
    axes_ = c.padAxes;
    // Wheel movement, text and events gathered before the restore are dropped, so they cannot act
    // on the restored state.
    wheel_ = 0;
    typed_.clear();
    queue_.clear();
}

// Call once per frame, before the queries are read. dt drives the vertical axis smoothing, in
// seconds for a rate of 3 per second.
void Input::beginFrame(float dt) {
    // The marks last one frame, so they are cleared before the queue can set new ones.
    for (auto& k : keys_) k.down = k.up = false;
    for (auto& p : pad_) p.down = p.up = false;
    focusLost_ = focusGained_ = false;
    for (auto& m : mouse_) m.down = m.up = false;
    wheel_ = 0;
    typed_.clear();
    // Touches that ended last frame are gone; the rest stay stationary unless moved again.
    touches_.erase(
        std::remove_if(touches_.begin(), touches_.end(),
                       [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; }),
        touches_.end());
    // Runs before the queue, so a touch with no event this frame reads as stationary with no
    // movement.
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    // Applied in order of arrival, so with several moves in a frame the last position stands,
    // while wheel steps and text add up.
    for (auto& e : queue_) {
        switch (e.kind) {
            case Event::KeyDown: {
                auto& k = keys_[idx(e.key)];
                // Tested before held is set, so key repeats do not give another down.
                if (!k.held) k.down = true;
                k.held = true;
                break;
            }
            case Event::KeyUp: {
                auto& k = keys_[idx(e.key)];
                if (k.held) k.up = true;
                k.held = false;
                break;
            }
            case Event::MouseDown: {
                // A click carries its own position, so the pointer is right even without a move
                // before it.
                mousePos_ = e.at;
                auto& m = mouse_[static_cast<size_t>(e.id)];
                if (!m.held) m.down = true;
                m.held = true;
                break;
            }
            case Event::MouseUp: {
                mousePos_ = e.at;
                auto& m = mouse_[static_cast<size_t>(e.id)];
                if (m.held) m.up = true;
                m.held = false;
                break;
            }
            case Event::MouseMove:
                mousePos_ = e.at;
                break;
            case Event::Wheel:
                wheel_ += e.value;
                break;
            case Event::Text:
                typed_ += e.text;
                break;
            case Event::PadDown: {
                auto& p = pad_[static_cast<size_t>(e.id)];
                press(p.held, p.down);
                break;
            }
            case Event::PadUp: {
                auto& p = pad_[static_cast<size_t>(e.id)];
                release(p.held, p.up);
                break;
            }
            case Event::PadMove:
                axes_[static_cast<size_t>(e.id)] = e.value;
                break;
            case Event::Focus:
                // Only a change counts: being told twice that focus is lost marks it once.
                if (!e.gained && focused_) focusLost_ = true;
                if (e.gained && !focused_) focusGained_ = true;
                focused_ = e.gained;
                break;
            case Event::TouchEv: {
                // Touches are told apart by id. One that is still in the list is updated instead
                // of added again.
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.id; });
                if (it == touches_.end()) {
                    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
                        // An end without a begin still shows for one frame.
                    }
                    // A touch first heard of while moving or resting is reported as Began, so
                    // readers see it start.
                    touches_.push_back({e.id,
                                        e.phase == TouchPhase::Stationary || e.phase == TouchPhase::Moved
                                            ? TouchPhase::Began
                                            : e.phase,
                                        e.at,
                                        {0, 0}});
                } else {
                    // Adds up all moves of the frame and must run before position is replaced. A
                    // touch going from x 10 to 14 to 20 gets a delta of 10.
                    it->deltaPosition += e.at - it->position;
                    it->position = e.at;
                    // A touch that began this frame reports Began until the next frame.
                    if (!(it->phase == TouchPhase::Began && e.phase == TouchPhase::Moved)) it->phase = e.phase;
                }
                break;
            }
        }
    }
    queue_.clear();
    // The stick's directions and the triggers as buttons, with some hysteresis.
    auto follow = [&](PadButton b, float v) {
        auto& p = pad_[padIdx(b)];
        // A trigger at 0.4 does nothing, at 0.6 it presses, back at 0.4 it stays pressed, and at
        // 0.3 it releases.
        if (!p.held && v > kPressAt) press(p.held, p.down);
        else if (p.held && v < kReleaseAt) release(p.held, p.up);
    };
    // Read after the queue has been applied, so the derived buttons follow this frame's axis
    // values.
    const float x = axes_[static_cast<size_t>(PadAxis::LeftX)], y = axes_[static_cast<size_t>(PadAxis::LeftY)];
    // Negative LeftY is up, so the sign is turned to make the wanted direction positive. StickLeft
    // does the same with x.
    follow(PadButton::StickUp, -y);
    follow(PadButton::StickDown, y);
    follow(PadButton::StickLeft, -x);
    follow(PadButton::StickRight, x);
    follow(PadButton::LeftTrigger, axes_[static_cast<size_t>(PadAxis::LeftTrigger)]);
    follow(PadButton::RightTrigger, axes_[static_cast<size_t>(PadAxis::RightTrigger)]);
    // Vertical axis smoothing.
    const float raw = axisRaw("Vertical");
    // Reversing starts again from 0 at once and does not first glide back through the old
    // direction.
    if (raw != 0 && vertical_ != 0 && (raw > 0) != (vertical_ > 0)) vertical_ = 0;
    // Full deflection takes a third of a second. With dt 0.02 the step is 0.06, so 1 is reached in
    // the 17th frame.
    const float step = 3.f * dt;
    // With no key held the value falls back by one step a frame. Anything within a step goes
    // straight to 0, so 0.04 with a step of 0.06 does not swing to the other side.
    if (raw == 0) vertical_ = std::abs(vertical_) <= step ? 0.f : vertical_ - std::copysign(step, vertical_);
    else vertical_ = std::clamp(vertical_ + std::copysign(step, raw), -1.f, 1.f);
}

}  // namespace vollary
