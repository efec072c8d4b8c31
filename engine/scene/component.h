#pragma once
// Components: behaviour attached to a scene object. The engine calls the hooks in frame order:
// onCreate (when the object is built), onStart (once, before the first onFrame), onSceneLoaded (in
// the frame a scene was built, after the start hooks), onFrame, onAfterFrame, onGui (twice a frame:
// layout, then draw) and onContact (trigger volumes begin to touch).
// onScreenResized runs at the start of a frame whose screen size differs from the previous frame's
// (a window resized, a phone turned), on every started component, so sizing done at start can be
// done again for the new size.
#include <cstdint>
#include <type_traits>

#include "engine/scene/field.h"

namespace vollary {

class SceneObject;
class World;
class Engine;

class Component : public Reflected {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    World& world() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    // Enabled and on an object active in the hierarchy.
    bool isActive() const;
    bool destroyed() const { return destroyed_; }
    bool started() const { return started_; }
    // A bit per engine system that keeps a record of this component, set and read by that system
    // alone (1: the physics, on its colliders). It finds an object's components of its kind by
    // these bits instead of a cast per component or a table per object.
    bool markedBy(uint8_t systemBit) const { return (systemMarks_ & systemBit) != 0; }
    void setMarkedBy(uint8_t systemBit, bool on) {
        systemMarks_ = static_cast<uint8_t>(on ? systemMarks_ | systemBit : systemMarks_ & ~systemBit);
    }

    virtual void onCreate() {}
    virtual void onStart() {}
    virtual void onFrame();
    virtual void onAfterFrame();
    virtual void onGui();
    virtual void onContact(SceneObject& other) { (void)other; }
    // A scene has been built: every active, started component hears it, the kept ones across the
    // load included, with the new scene's index in the engine's list.
    virtual void onSceneLoaded(int sceneIndex);
    virtual void onScreenResized() {}
    virtual void onDestroy() {}
    // This component belongs to an instance of a template and stands where `twin` stands in the
    // template's own built copy. What the two hold alike and never change (a mesh) is taken over
    // from the twin, so that every clone shares it instead of keeping a copy.
    virtual void shareFrom(const Component& twin) { (void)twin; }

    // Hooks a component never overrides drop out of the per-frame lists after their first call.
    enum Hook : uint32_t { FrameHook = 1, AfterFrameHook = 2, GuiHook = 4, SceneLoadedHook = 8 };
    bool hookUnused(Hook h) const { return (unusedHooks_ & h) != 0; }
    // The hooks class T plainly leaves as they are here, known when it is added: its components
    // never join those lists at all. A streamed level adds thousands of them, and the scene-loaded
    // list is only walked when a scene is built. A hook T declares, or one it cannot show (private),
    // counts as used and is learned at its first call as above.
    template <class T>
    static constexpr uint32_t inheritedHooks() {
        uint32_t h = 0;
        if constexpr (requires { requires std::is_same_v<decltype(&T::onFrame), void (Component::*)()>; })
            h |= FrameHook;
        if constexpr (requires { requires std::is_same_v<decltype(&T::onAfterFrame), void (Component::*)()>; })
            h |= AfterFrameHook;
        if constexpr (requires { requires std::is_same_v<decltype(&T::onGui), void (Component::*)()>; }) h |= GuiHook;
        if constexpr (requires { requires std::is_same_v<decltype(&T::onSceneLoaded), void (Component::*)(int)>; })
            h |= SceneLoadedHook;
        return h;
    }

private:
    friend class World;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    uint32_t unusedHooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool queuedCreate_ = false;
    bool queuedStart_ = false;
    uint8_t systemMarks_ = 0;  // fits beside the flags: no larger component
};

}  // namespace vollary
