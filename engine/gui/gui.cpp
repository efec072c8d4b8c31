/*
 * Drives the frame cycle of the immediate-mode GUI and opens its windows, groups and scroll views.
 * beginFrame turns the frame's input into pointer, text and navigation state, and beginPass and
 * endPass then bracket a layout pass and a draw pass. The layout pass gathers nodes that endPass
 * lays out; the draw pass pairs its calls with those nodes for their rectangles and collects
 * records and draw commands, which endPass publishes. The passes share one Impl, where a stack of
 * open groups carries clip, scroll shift and window number to whatever is opened inside. endFrame
 * has to follow the passes, since it drops focus and drags by flags the frame has set.
 */
#include "engine/gui/gui_impl.h"

namespace vollary {

using namespace gui_detail;

// ---- Gui ----------------------------------------------------------------------------------------

Gui::Gui() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
Gui::~Gui() = default;

// Only the address of the input is kept, so the object has to outlive whatever reads it later in
// the frame.
void Gui::beginFrame(const Input& input, int w, int h, float dt) {
    Impl& m = *impl_;
    m.input = &input;
    m.width = w;
    m.height = h;
    m.frameDt = dt;
    m.pressed = m.released = m.cancelled = false;
    m.focusClaimed = false;
    m.focusSeen = false;
    m.textApplied = false;
    if (!input.touches().empty()) {
        const Touch& t = input.touches().front();
        m.pointer = t.position;
        m.pressed = t.phase == TouchPhase::Began;
        m.released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
        // A cancelled touch also counts as released, so endFrame still ends the drag; the separate
        // flag lets a control tell it from a real release.
        m.cancelled = t.phase == TouchPhase::Cancelled;
        m.held = !m.released;
    } else {
        m.pointer = input.mousePosition();
        m.held = input.mouseButton(0);
    }
    // Mouse edges are applied on top of a touch and move the pointer to the mouse. A press and a
    // release within one frame set both flags.
    if (input.mouseButtonDown(0)) {
        m.pressed = true;
        m.pointer = input.mousePosition();
    }
    if (input.mouseButtonUp(0)) {
        m.released = true;
        m.pointer = input.mousePosition();
    }
    m.held = m.held || input.mouseButton(0);
    m.wheel = input.wheelDelta();
    m.typed = input.typedText();
    m.backspaceKey = input.keyDown(Key::Backspace);
    if (m.pressed) m.dragging = false;
    // Comes last because it reads the pressed flag and frame time set above.
    m.beginNavigation(input);
}

// The flag is read and cleared by the next beginFrame, through beginNavigation, so it acts on the
// frame which that call starts.
void Gui::takeKeysThisFrame() { impl_->keysTaken = true; }

void Gui::Impl::beginNavigation(const Input& in) {
    using P = PadButton;
    // Counted before the early return below, so the screen ages even on frames whose keys are
    // taken.
    screenAge += frameDt;
    sliderStep = 0;
    if (keysTaken) {
        keysTaken = false;
        navMove = NavMove::None;
        navActivate = false;
        return;
    }
    // Remembered before this frame changes it: with the focus hidden, Space sets navShown but
    // leaves navActivate false, so the key that reveals the focus does not also click.
    const bool wasShown = navShown;
    bool anyKey = false;
    // Both loops run from 0 to Count - 1, which relies on Count staying the last enumerator of
    // each enum.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) anyKey = anyKey || in.keyDown(static_cast<Key>(k));
    for (int b = 0; b < static_cast<int>(P::Count); ++b) anyKey = anyKey || in.padButtonDown(static_cast<P>(b));
    // The pointer hides the focus; a key or a controller button shows it.
    const bool pointerPressed = pressed;
    // A pointer press wins over a key that goes down in the same frame.
    if (pointerPressed) {
        navShown = false;
        navKey.clear();
    } else if (anyKey) {
        navShown = true;
    }
    navMove = NavMove::None;
    // One move a frame, the first match winning: Tab together with Up moves by Tab.
    if (in.keyDown(Key::Tab)) navMove = in.key(Key::Shift) ? NavMove::Previous : NavMove::Next;
    else if (in.keyDown(Key::Up) || in.padButtonDown(P::DpadUp) || in.padButtonDown(P::StickUp)) navMove = NavMove::Up;
    else if (in.keyDown(Key::Down) || in.padButtonDown(P::DpadDown) || in.padButtonDown(P::StickDown))
        navMove = NavMove::Down;
    else if (in.keyDown(Key::Left) || in.padButtonDown(P::DpadLeft) || in.padButtonDown(P::StickLeft))
        navMove = NavMove::Left;
    else if (in.keyDown(Key::Right) || in.padButtonDown(P::DpadRight) || in.padButtonDown(P::StickRight))
        navMove = NavMove::Right;
    // Looks among the focusables as they stand before this frame's passes; a key with no entry
    // there counts as not being text.
    const bool onText = [&] {
        for (const Focusable& f : focusables)
            if (f.key == navKey) return f.kind == "textfield";
        return false;
    }();
    const bool activate = in.keyDown(Key::Return) || in.keyDown(Key::Space) || in.padButtonDown(P::A);
    // On a text field Space is a space and Return moves on.
    navActivate = wasShown && activate && !onText;
    // An explicit direction takes precedence: Return together with Down moves down, not to the
    // next control.
    if (onText && wasShown && navMove == NavMove::None && (in.keyDown(Key::Return) || in.padButtonDown(P::A)))
        navMove = NavMove::Next;
    if (!wasShown) navMove = NavMove::None;  // the first key shows the focus where it is
    moveFocus();
}

void Gui::beginPass(bool layoutPass) {
    impl_->layoutPass = layoutPass;
    impl_->inPass = true;
    impl_->startPass();
}

void Gui::endPass() {
    Impl& m = *impl_;
    if (m.layoutPass) m.layoutAll(m.nodes, m.windowRoots);
    else {
        // Runs with settleFocus before the records leave pendingControls for controls.
        if (m.mismatched) m.relayoutRecords();
        m.settleFocus();
        m.controls = std::move(m.pendingControls);
        // A pass that went astray would show half a screen; the renderer keeps the last whole one
        // for this frame instead.
        // (Never two frames running, so contents that always differ between the passes still show.)
        if (m.mismatched && !m.heldDrawList && !m.drawList.commands.empty()) {
            // With mismatches in frames 1, 2 and 3, frame 1 keeps the old list, frame 2 shows its
            // own, and frame 3 keeps that of frame 2. The records are replaced regardless, so
            // controls and draw list can then describe different frames.
            m.heldDrawList = true;
        } else {
            m.drawList = std::move(m.pendingDraw);
            m.heldDrawList = false;
        }
        // A moved-from vector has no guaranteed contents, so it is emptied explicitly; resetting
        // the draw list also discards the commands of a held frame.
        m.pendingControls.clear();
        m.pendingDraw = {};
    }
    m.inPass = false;
}

void Gui::endFrame() {
    Impl& m = *impl_;
    // A press elsewhere, or a frame without the field (another screen), takes the focus away.
    if ((m.pressed && !m.focusClaimed) || !m.focusSeen) m.focusKey.clear();
    // Testing held as well catches a touch that vanishes without an Ended phase. The drag state
    // lasts until here so that the draw pass can still see, on the release frame, that the press
    // became a drag.
    if (m.released || !m.held) {
        m.activeKey.clear();
        m.dragKey.clear();
        m.dragging = false;
    }
}

bool Gui::isLayoutPass() const { return impl_->layoutPass; }
int Gui::screenWidth() const { return impl_->width; }
int Gui::screenHeight() const { return impl_->height; }

GuiSkin& Gui::skin(std::string_view name) {
    auto it = impl_->skins.find(name);
    if (it == impl_->skins.end()) {
        // Each skin has its own allocation, so references handed out and the current pointer stay
        // valid when the container grows.
        auto s = std::make_unique<GuiSkin>(makeDefaultSkin(std::string(name)));
        it = impl_->skins.emplace(std::string(name), std::move(s)).first;
    }
    return *it->second;
}
bool Gui::hasSkin(std::string_view name) const { return impl_->skins.find(name) != impl_->skins.end(); }
// Keeps the address, not a copy: later edits to the skin take effect, and it has to live as long
// as it is current.
void Gui::setSkin(GuiSkin& s) { impl_->current = &s; }
void Gui::setSkin(GuiSkin* s) { impl_->current = s; }
GuiSkin& Gui::currentSkin() { return impl_->skin(); }
GuiSkin& Gui::defaultSkin() { return impl_->defaultSkin; }

// ---- windows and groups ----

GuiRect Gui::window(int id, const GuiRect& rect, const std::function<void(int)>& contents, std::string_view title) {
    const GuiStyle style = impl_->skin().window;
    return window(id, rect, contents, title, style);
}

GuiRect Gui::window(int id, const GuiRect& rect, const std::function<void(int)>& contents, std::string_view title,
                    const GuiStyle& style) {
    Impl& m = *impl_;
    // Outside a pass the contents are not run at all.
    if (!m.inPass) return rect;
    int idx = -1;
    if (m.layoutPass) {
        Node n;
        n.type = NodeType::Window;
        n.kind = "window";
        n.padding = style.padding;
        n.rect = rect;
        n.windowId = id;
        n.stretchW = n.stretchH = true;
        if (!title.empty())
            n.titleH = ceilPx(Font::get(style.font).lineHeight(static_cast<float>(style.effectiveFontSize())));
        // An index rather than a pointer, because the contents add more nodes and may reallocate
        // the vector.
        idx = static_cast<int>(m.nodes.size());
        m.nodes.push_back(std::move(n));
        m.windowRoots.push_back(idx);
    } else {
        // The next window the layout pass saw with this number and rectangle.
        for (size_t k = m.windowCursor; k < m.windowRoots.size(); ++k) {
            // The search only goes forward. If the layout pass saw windows A, B, C and the draw
            // pass opens A then C, B is skipped; opening B after that finds nothing. Identical
            // windows pair up in call order.
            const Node& w = m.nodes[static_cast<size_t>(m.windowRoots[k])];
            if (w.windowId == id && w.rect == rect) {
                idx = m.windowRoots[k];
                m.windowCursor = k + 1;
                break;
            }
        }
        // Added whether or not a match was found, so the draw pass has a tree of its own calls
        // beside the laid-out one.
        Node n;
        n.type = NodeType::Window;
        n.kind = "window";
        n.padding = style.padding;
        n.rect = rect;
        if (!title.empty())
            n.titleH = ceilPx(Font::get(style.font).lineHeight(static_cast<float>(style.effectiveFontSize())));
        m.lastShadow = static_cast<int>(m.shadow.size());
        m.shadow.push_back(std::move(n));
        m.shadowWindows.push_back(m.lastShadow);
        // Makes endPass lay the records out again and possibly hold the previous draw list.
        if (idx < 0) m.mismatched = true;
    }
    const auto savedWindow = m.currentWindow;
    m.currentWindow = id;
    if (!m.layoutPass) ++m.windowsOpened;
    Impl::Open o;
    o.node = idx;
    o.shadow = m.layoutPass ? -1 : m.lastShadow;
    o.broken = idx < 0;
    o.window = id;
    // The clip is the window's own rectangle, not cut by the group it is opened in, unlike that of
    // a scroll view.
    o.clip = rect;
    o.type = NodeType::Window;
    if (!m.layoutPass) {
        m.stack.push_back(o);
        m.drawImage(rect, style.normal.background, style.border, {1, 1, 1, 1});
        m.record("window", title, rect, style, GuiState::Normal);
        if (!title.empty()) {
            GuiStyle ts = style;
            ts.wordWrap = false;
            const float lh = ceilPx(Font::get(style.font).lineHeight(static_cast<float>(style.effectiveFontSize())));
            m.drawText({rect.x + static_cast<float>(style.padding.left), rect.y + static_cast<float>(style.padding.top),
                        rect.w - static_cast<float>(style.padding.horizontal()), lh},
                       title, ts, style.normal.textColor);
        }
    } else {
        m.stack.push_back(o);
    }
    // The contents start with empty ordinals and the outer ones return afterwards, so what a
    // window puts there does not affect the calls after it.
    const auto savedOrdinals = std::move(m.ordinals);
    m.ordinals.clear();
    if (contents) contents(id);
    m.ordinals = savedOrdinals;
    // Close whatever the contents left open, then the window.
    while (m.stack.size() > 1 && m.stack.back().type != NodeType::Window) m.stack.pop_back();
    // The size check keeps the bottom entry, which beginScrollView and others outside a window
    // read through stack.back().
    if (m.stack.size() > 1) m.stack.pop_back();
    m.currentWindow = savedWindow;
    return rect;
}

void Gui::beginVertical(const GuiOptions& o) { impl_->beginGroup(NodeType::Vertical, "vertical", nullptr, o); }
void Gui::beginVertical(const GuiStyle& s, const GuiOptions& o) {
    impl_->beginGroup(NodeType::Vertical, "vertical", &s, o);
}
void Gui::endVertical() { impl_->endGroup(NodeType::Vertical); }
void Gui::beginHorizontal(const GuiOptions& o) { impl_->beginGroup(NodeType::Horizontal, "horizontal", nullptr, o); }
void Gui::beginHorizontal(const GuiStyle& s, const GuiOptions& o) {
    impl_->beginGroup(NodeType::Horizontal, "horizontal", &s, o);
}
void Gui::endHorizontal() { impl_->endGroup(NodeType::Horizontal); }

glm::vec2 Gui::beginScrollView(glm::vec2 offset, const GuiOptions& o) {
    const GuiStyle style = impl_->skin().scrollView;
    return beginScrollView(offset, style, o);
}

glm::vec2 Gui::beginScrollView(glm::vec2 offset, const GuiStyle& style, const GuiOptions& opt) {
    Impl& m = *impl_;
    Node n = m.leafFor("scrollview", style, opt);
    n.type = NodeType::Scroll;
    // A scroll view takes the room it is given in both directions unless told otherwise.
    n.stretchW = opt.expandWidth.value_or(true) && n.fixedW <= 0;
    // A fixed size beats expansion: a height of 100 gives false even with expandHeight set, while
    // no options and no fixed height give true.
    n.stretchH = opt.expandHeight.value_or(true) && n.fixedH <= 0;
    const int idx = m.place(std::move(n));
    Impl::Open o;
    o.node = idx;
    o.shadow = m.layoutPass ? -1 : m.lastShadow;
    o.broken = idx < 0;
    o.window = m.stack.back().window;
    o.type = NodeType::Scroll;
    // Shift and clip start from the enclosing group, so nested views add their offsets and narrow
    // the clip.
    o.shift = m.stack.back().shift;
    o.clip = m.stack.back().clip;
    glm::vec2 result = offset;
    if (!m.layoutPass && idx >= 0) {
        const GuiRect r = m.screenRect(idx);
        const Node& node = m.nodes[static_cast<size_t>(idx)];
        const GuiRect view = inset(r, style.padding);
        const std::string key = m.keyFor("scrollview", "");
        // Contents 500 high in a view of 300 allow an offset up to 200; contents that fit allow
        // none.
        const glm::vec2 maxOffset{std::max(0.f, node.scrollContentW - view.w),
                                  std::max(0.f, node.scrollContentH - view.h)};
        const bool over = m.pointerIn(r);
        // The first view to see the press keeps it, as dragKey is then no longer empty.
        if (m.pressed && over && m.dragKey.empty()) {
            m.dragKey = key;
            m.dragStart = m.pointer;
            m.dragStartOffset = glm::clamp(offset, glm::vec2(0.f), maxOffset);
        }
        // The release frame is included so that the pointer's last movement still counts.
        if (m.dragKey == key && (m.held || m.released)) {
            const glm::vec2 moved = m.pointer - m.dragStart;
            if (std::abs(moved.x) > kDragThreshold || std::abs(moved.y) > kDragThreshold) m.dragging = true;
            // Measured from the start of the drag, not added up by frame: starting at offset 100,
            // a pointer moved from y 300 to 280 gives 120. Once past the threshold it stays a
            // drag, even if the pointer returns.
            if (m.dragging) result = m.dragStartOffset - moved;
        }
        if (over && m.wheel != 0) result.y -= m.wheel * kWheelStep;
        // A reveal request is used once, and before the clamp, so it cannot scroll past the
        // contents.
        if (m.revealKey == key) {
            result += m.revealBy;
            m.revealKey.clear();
        }
        // Clamping last covers drag, wheel and reveal, and also a caller's offset left too large
        // after the contents shrank.
        result = glm::clamp(result, glm::vec2(0.f), maxOffset);
        m.drawImage(r, style.normal.background, style.border, {1, 1, 1, 1});
        auto& rec = m.record("scrollview", "", r, style, GuiState::Normal);
        rec.value = Json::array({result.x, result.y});
        o.clip = intersect(o.clip, view);
        // Uses the new offset, so the contents move in this same draw pass.
        o.shift += result;
        o.viewRect = view;
        o.key = key;
    } else if (!m.layoutPass) {
        // Without a laid-out node there is no size to clamp against, so the caller's offset is
        // used and returned unchanged and input is ignored.
        o.shift += offset;
        m.record("scrollview", "", {}, style, GuiState::Normal).value = Json::array({offset.x, offset.y});
    }
    // Pushed even when no node was found, so that endScrollView has a matching entry to close.
    m.stack.push_back(o);
    return result;
}

void Gui::endScrollView() { impl_->endGroup(NodeType::Scroll); }

}  // namespace vollary
