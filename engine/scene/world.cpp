/*
 * Owns the scene's objects and drives their components through creation, start, per-frame hooks
 * and removal. A new component waits in a create queue, then in a start queue, and the frame lists
 * call it only once it has started and is active. Destroying just sets flags; memory is released
 * later in flushDestroyed, so raw pointers in the queues and lists stay usable until then.
 * Templates are built once as prototypes kept in separate storage, and instances are compared with
 * them to share data. Observers hear of additions, removals and changes as they happen.
 */
#include "engine/scene/world.h"

#include <algorithm>

namespace vollary {

World::World(Engine* engine) : engine_(engine) {}

// Neither onDestroy nor onComponentRemoved is called from here. The flags are set on all
// components before the members, and so the objects, are freed.
World::~World() {
    // Tear down without notifying: the observers may already be gone.
    observers_.clear();
    for (auto& o : objects_)
        for (auto& c : o->components_) c->destroyed_ = true;
}

SceneObject& World::create(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *obj;
    // A prototype enters neither objects_ nor roots_, so objects(), find() and flushDestroyed()
    // don't reach it. Its children take this branch too while the flag is set.
    if (buildingPrototype_) {
        ref.prototype_ = true;
        prototypeStore_.push_back(std::move(obj));
        if (parent) {
            ref.parent_ = parent;
            parent->addChild(&ref);
            ref.activeInHierarchy_ = parent->activeInHierarchy_;
        }
        return ref;
    }
    objects_.push_back(std::move(obj));
    if (parent) {
        // The link is made directly, without setParent, so reparented() isn't involved and roots_
        // must be right from the start. An object made under an inactive parent begins inactive in
        // the hierarchy.
        ref.parent_ = parent;
        parent->addChild(&ref);
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(&ref);
    }
    return ref;
}

namespace {

// Walks an instance beside the template's built copy while both have the same shape, and lets
// each component take over what it can share with its twin.
void shareWithTwin(const SceneObject& object, const SceneObject& twin) {
    // Components are paired by position and class name. If the counts differ, say 3 against 2,
    // none are shared at this level, but the children are still compared.
    const std::vector<Component*> mine = object.components(), theirs = twin.components();
    if (mine.size() == theirs.size())
        for (size_t i = 0; i < mine.size(); ++i)
            if (std::string_view(mine[i]->className()) == theirs[i]->className()) mine[i]->shareFrom(*theirs[i]);
    const auto& kids = object.children();
    const auto& twins = twin.children();
    if (kids.size() != twins.size()) return;
    // A child whose name differs is skipped with its whole subtree; its siblings still pair up by
    // index.
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->name() == twins[i]->name()) shareWithTwin(*kids[i], *twins[i]);
}

}  // namespace

SceneObject& World::instantiate(const ObjectTemplate& tpl) {
    // The reference stays good while build creates more objects, because each object has its own
    // heap allocation.
    const SceneObject& twin = prototype(tpl);
    SceneObject& root = create(tpl.name + "(Clone)");
    root.localPosition_ = tpl.position;
    root.localRotation_ = tpl.rotation;
    // The rotation was written straight into the field, so the stored Euler angles no longer
    // describe it. These direct writes are also why transformChanged() is called below.
    root.eulerHintValid_ = false;
    root.localScale_ = tpl.scale;
    if (tpl.build) tpl.build(root);
    shareWithTwin(root, twin);
    root.transformChanged();
    // Active components have had onCreate by the time the caller gets the root; onStart waits for
    // runStarts().
    runCreates();
    return root;
}

ObjectTemplate& World::addTemplate(ObjectTemplate tpl) {
    // Held by pointer so that a template's address survives growth of the vector: prototypes_ uses
    // that address as its key.
    templates_.push_back(std::make_unique<ObjectTemplate>(std::move(tpl)));
    return *templates_.back();
}

ObjectTemplate* World::findTemplate(std::string_view name) const {
    // With duplicate names, the template added first wins.
    for (auto& t : templates_)
        if (t->name == name) return t.get();
    return nullptr;
}

SceneObject& World::prototype(const ObjectTemplate& tpl) {
    if (auto it = prototypes_.find(&tpl); it != prototypes_.end()) return *it->second;
    // Saved rather than reset to false: a build that asks for another template's prototype must
    // still be in prototype mode when that inner call returns.
    const bool was = buildingPrototype_;
    buildingPrototype_ = true;
    SceneObject& root = create(tpl.name);
    root.localPosition_ = tpl.position;
    root.localRotation_ = tpl.rotation;
    root.eulerHintValid_ = false;
    root.localScale_ = tpl.scale;
    if (tpl.build) tpl.build(root);
    buildingPrototype_ = was;
    root.worldDirty_ = true;
    prototypes_[&tpl] = &root;
    return root;
}

std::vector<SceneObject*> World::objects() const {
    std::vector<SceneObject*> out;
    out.reserve(objects_.size());
    std::vector<SceneObject*> stack;
    for (auto* r : roots_) {
        if (r->destroyed_) continue;
        stack.push_back(r);
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            out.push_back(o);
            const auto& kids = o->children();
            // Pushed in reverse so that the first child is popped first. For a root R with
            // children A and B, the output is R, A, everything below A, then B.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                if (!(*it)->destroyed_) stack.push_back(*it);
        }
    }
    return out;
}

SceneObject* World::find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    // "A/B" gives the head "A" and leaves "B" for the root's own search; without a slash the head
    // is the whole name. If several roots are called "A", the next is tried when one lacks the
    // rest of the path.
    const std::string_view head = nameOrPath.substr(0, slash);
    for (auto* r : roots_) {
        if (r->destroyed_ || *r->name_ != head) continue;
        if (slash == std::string_view::npos) return r;
        if (auto* o = r->find(nameOrPath.substr(slash + 1))) return o;
    }
    if (slash != std::string_view::npos) return nullptr;
    // A bare name may also be a child anywhere.
    for (auto& o : objects_)
        if (!o->destroyed_ && *o->name_ == nameOrPath) return o.get();
    return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
    SceneObject* best = nullptr;
    // Inactive and destroyed objects are passed over. Among several matches, the index's own order
    // decides, not creation order.
    auto [b, e] = byTag_.equal_range(std::string(tag));
    for (auto it = b; it != e; ++it)
        if (!it->second->destroyed_ && it->second->activeInHierarchy_) {
            if (!best) best = it->second;
        }
    return best;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto [b, e] = byTag_.equal_range(std::string(tag));
    for (auto it = b; it != e; ++it)
        if (!it->second->destroyed_ && it->second->activeInHierarchy_) out.push_back(it->second);
    return out;
}

void World::componentAttached(Component& c) {
    // Observers learn of the component at once, but onCreate waits for the next runCreates().
    c.queuedCreate_ = true;
    pendingCreate_.push_back(&c);
    if (!c.hookUnused(Component::FrameHook)) frameList_.push_back(&c);
    if (!c.hookUnused(Component::AfterFrameHook)) afterList_.push_back(&c);
    if (!c.hookUnused(Component::GuiHook)) guiList_.push_back(&c);
    if (!c.hookUnused(Component::SceneLoadedHook)) sceneLoadedList_.push_back(&c);
    for (auto* o : observers_) o->onComponentAdded(c);
}

void World::runCreates() {
    // onCreate may create more components; they join this same pass.
    for (size_t i = 0; i < pendingCreate_.size(); ++i) {
        Component* c = pendingCreate_[i];
        // Cleared before the checks, so that a component dropped here for being inactive can be
        // queued again by notifyActiveChanged().
        c->queuedCreate_ = false;
        if (c->destroyed_ || c->created_) continue;
        if (!c->object_->activeInHierarchy_) continue;  // picked up again when activated
        c->created_ = true;
        c->onCreate();
        // onCreate may switch its own object off and on, which already queues the start because
        // created_ is set by then; the flag prevents a second entry.
        if (!c->queuedStart_) {
            c->queuedStart_ = true;
            pendingStart_.push_back(c);
        }
    }
    pendingCreate_.clear();
}

void World::runStarts() {
    runCreates();
    std::vector<Component*> list;
    // Starts queued while this list runs land in the emptied pendingStart_ and wait for the next
    // call.
    list.swap(pendingStart_);
    for (Component* c : list) {
        c->queuedStart_ = false;
        if (c->destroyed_ || c->started_) continue;
        if (!c->isActive()) continue;  // picked up again when activated
        c->started_ = true;
        c->onStart();
        runCreates();
    }
}

template <class Fn>
void World::runList(std::vector<Component*>& list, Component::Hook hook, Fn&& call) {
    // The count is fixed up front: with 5 entries, a sixth added by a hook is first called in the
    // next pass. Access is by index because such an addition may reallocate the vector, and
    // erasing waits until the loop is over.
    const size_t n = list.size();
    bool prune = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->destroyed_ || c->hookUnused(hook)) {
            prune = true;
            continue;
        }
        if (!c->started_ || !c->isActive()) continue;
        call(*c);
        if (c->hookUnused(hook)) prune = true;
    }
    if (prune)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [hook](Component* c) { return c->destroyed_ || c->hookUnused(hook); }),
                   list.end());
}

void World::runFrame() {
    runList(frameList_, Component::FrameHook, [](Component& c) { c.onFrame(); });
}
void World::runAfterFrame() {
    runList(afterList_, Component::AfterFrameHook, [](Component& c) { c.onAfterFrame(); });
}
void World::runGui() {
    runList(guiList_, Component::GuiHook, [](Component& c) { c.onGui(); });
}
void World::runSceneLoaded(int sceneIndex) {
    runList(sceneLoadedList_, Component::SceneLoadedHook, [sceneIndex](Component& c) { c.onSceneLoaded(sceneIndex); });
}

void World::runScreenResized() {
    // A hook may create objects; only those that were there when the size changed are asked.
    std::vector<Component*> list;
    for (SceneObject* o : objects())
        for (Component* c : o->components())
            if (c->started_ && !c->destroyed_) list.push_back(c);
    for (Component* c : list)
        if (!c->destroyed_) c->onScreenResized();
    // Components added by the hooks get their onCreate here.
    runCreates();
}

void World::markDestroyed(SceneObject& o) {
    // Only flags change, so this can run in the middle of a hook. The whole subtree is marked,
    // whatever its own flags were.
    o.destroyed_ = true;
    for (auto& c : o.components_) c->destroyed_ = true;
    anyDestroyed_ = true;
    for (auto* ch : o.children()) markDestroyed(*ch);
}

void World::flushDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    for (auto& o : objects_) {
        if (!o->destroyed_) continue;
        for (auto& c : o->components_) {
            for (auto* obs : observers_) obs->onComponentRemoved(*c);
            c->onDestroy();
        }
        if (!o->tag_->empty()) {
            auto [b, e] = byTag_.equal_range(*o->tag_);
            for (auto it = b; it != e; ++it)
                if (it->second == o.get()) {
                    // Erasing invalidates the iterator, so the loop must end here; an object has
                    // one entry under its tag.
                    byTag_.erase(it);
                    break;
                }
        }
        SceneObject* p = o->parent_;
        // A parent that is going too needs no unlinking, as its child list goes with it.
        if (p && !p->destroyed_) p->removeChild(o.get());
    }
    // The lists must be purged before objects_ is, since the test reads each component, and
    // erasing the objects frees them.
    auto gone = [](Component* c) { return c->destroyed_; };
    for (auto* list : {&frameList_, &afterList_, &guiList_, &sceneLoadedList_, &pendingCreate_, &pendingStart_})
        list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](SceneObject* o) { return o->destroyed_; }),
                 roots_.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
                   objects_.end());
}

void World::unloadScene() {
    // Only the root's flag counts: a kept root saves its whole subtree.
    for (auto* r : roots_)
        if (!r->keep_) markDestroyed(*r);
    flushDestroyed();
    prototypes_.clear();
    prototypeStore_.clear();
    templates_.clear();
}

void World::addObserver(WorldObserver* o) { observers_.push_back(o); }
void World::removeObserver(WorldObserver* o) {
    // Observers aren't owned, so one must be removed before it dies. Removing an unknown one does
    // nothing.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void World::notifyTransformChanged(SceneObject& o) {
    for (auto* obs : observers_) obs->onTransformChanged(o);
}

void World::notifyActiveChanged(SceneObject& o) {
    // Picks up what the queues dropped while the object was inactive: components never created go
    // to the create queue, those created but not started to the start queue. Deactivation needs no
    // such step, because the run methods test activity themselves.
    if (o.activeInHierarchy_) {
        for (auto& c : o.components_) {
            if (c->destroyed_) continue;
            if (!c->created_ && !c->queuedCreate_) {
                c->queuedCreate_ = true;
                pendingCreate_.push_back(c.get());
            } else if (c->created_ && !c->started_ && !c->queuedStart_) {
                c->queuedStart_ = true;
                pendingStart_.push_back(c.get());
            }
        }
    }
    for (auto* obs : observers_) obs->onActiveChanged(o);
}

void World::notifyFieldsChanged(Component& c) {
    for (auto* obs : observers_) obs->onFieldsChanged(c);
}

void World::tagChanged(SceneObject& o, const std::string& oldTag) {
    // The object must already carry its new tag when this is called. Empty tags aren't indexed, so
    // going from "Enemy" to an empty tag only removes an entry.
    if (!oldTag.empty()) {
        auto [b, e] = byTag_.equal_range(oldTag);
        for (auto it = b; it != e; ++it)
            if (it->second == &o) {
                byTag_.erase(it);
                break;
            }
    }
    if (!o.tag_->empty()) byTag_.emplace(*o.tag_, &o);
}

void World::reparented(SceneObject& o, SceneObject* oldParent) {
    // Expects parent_ to be updated already. A move between two parents leaves roots_ alone, and
    // an object that becomes a root goes to the end.
    if (!oldParent && o.parent_) roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
    if (oldParent && !o.parent_) roots_.push_back(&o);
}

}  // namespace vollary
