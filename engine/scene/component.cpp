/*
 * Reaches the world through the owning object, so object_ must be set first; the default hooks
 * record their own call.
 */
#include "engine/scene/component.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace vollary {

World& Component::world() const { return object_->world(); }
Engine& Component::engine() const { return object_->world().engine(); }
bool Component::isActive() const { return enabled_ && !destroyed_ && object_->activeInHierarchy(); }

// An override must not call this base body, which would mark the hook unused.
void Component::onFrame() { unusedHooks_ |= FrameHook; }
void Component::onAfterFrame() { unusedHooks_ |= AfterFrameHook; }
void Component::onGui() { unusedHooks_ |= GuiHook; }
void Component::onSceneLoaded(int) { unusedHooks_ |= SceneLoadedHook; }

}  // namespace vollary
