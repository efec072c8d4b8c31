#pragma once
// The world: every object of the loaded scene and the kept ones, templates, the hook lists
// and the systems that watch objects come and go.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/scene_object.h"

namespace vollary {

// A blueprint that builds an object hierarchy. Instances start at the stored transform and are
// named name + "(Clone)". The template can also be asked about itself through its prototype,
// a built copy that never joins the running scene.
struct ObjectTemplate {
    std::string name;
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
    std::function<void(SceneObject& root)> build;
};

// Systems (physics, rendering, audio) learn about components and transforms through this.
class WorldObserver {
public:
    virtual ~WorldObserver() = default;
    virtual void onComponentAdded(Component&) {}
    virtual void onComponentRemoved(Component&) {}
    virtual void onTransformChanged(SceneObject&) {}
    virtual void onActiveChanged(SceneObject&) {}
    // A component's fields were changed from outside the game (the runner's `set` event).
    virtual void onFieldsChanged(Component&) {}
};

class World {
public:
    explicit World(Engine* engine = nullptr);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Engine& engine() const { return *engine_; }
    bool hasEngine() const { return engine_ != nullptr; }

    // What the engine tells the scene of the run, for scene-side parts below the runtime (particles):
    // the run's seed and the time of the frame being run.
    struct Clock {
        uint64_t seed = 1;
        float deltaTime = 0;
    };
    const Clock& clock() const { return clock_; }
    void setClock(const Clock& c) { clock_ = c; }

    SceneObject& create(std::string name, SceneObject* parent = nullptr);
    // Builds an instance of the template at its stored transform.
    SceneObject& instantiate(const ObjectTemplate& tpl);
    // A template kept by the world until the scene is unloaded.
    ObjectTemplate& addTemplate(ObjectTemplate tpl);
    ObjectTemplate* findTemplate(std::string_view name) const;
    // The built copy of a template, for reading its layout without instancing it.
    SceneObject& prototype(const ObjectTemplate& tpl);

    // Root objects in creation order; objects() walks them with children after their parent.
    const std::vector<SceneObject*>& roots() const { return roots_; }
    std::vector<SceneObject*> objects() const;
    size_t objectCount() const { return objects_.size(); }
    SceneObject* find(std::string_view nameOrPath) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;

    // Frame steps, called by the engine's frame loop.
    void runCreates();
    void runStarts();
    void runFrame();
    void runAfterFrame();
    void runGui();
    void runSceneLoaded(int sceneIndex);
    // onScreenResized of every started component, active or not, in creation order.
    void runScreenResized();
    // Removes what was destroyed during the frame.
    void flushDestroyed();
    // Destroys every object that is not kept across scenes, and every template.
    void unloadScene();

    void addObserver(WorldObserver* o);
    void removeObserver(WorldObserver* o);

    // Called by SceneObject.
    void notifyTransformChanged(SceneObject& o);
    void notifyActiveChanged(SceneObject& o);
    void notifyFieldsChanged(Component& c);
    void componentAttached(Component& c);
    void tagChanged(SceneObject& o, const std::string& oldTag);
    void reparented(SceneObject& o, SceneObject* oldParent);
    void markDestroyed(SceneObject& o);

private:
    template <class Fn>
    void runList(std::vector<Component*>& list, Component::Hook hook, Fn&& call);

    Engine* engine_;
    Clock clock_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Component*> pendingCreate_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> frameList_, afterList_, guiList_, sceneLoadedList_;
    std::vector<std::unique_ptr<ObjectTemplate>> templates_;
    std::unordered_map<const ObjectTemplate*, SceneObject*> prototypes_;
    std::vector<std::unique_ptr<SceneObject>> prototypeStore_;
    std::unordered_multimap<std::string, SceneObject*> byTag_;
    std::vector<WorldObserver*> observers_;
    bool anyDestroyed_ = false;
    bool buildingPrototype_ = false;
};

// References held in fields dump as their object path (and class), templates as their name.
template <>
struct FieldTraits<SceneObject*> {
    static Json get(SceneObject* const& o) { return o ? Json(o->path()) : Json(); }
};
template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static Json get(T* const& c) {
        if (!c) return Json();
        return Json::object({{"object", c->object().path()}, {"component", c->className()}});
    }
};
template <>
struct FieldTraits<ObjectTemplate*> {
    static Json get(ObjectTemplate* const& t) { return t ? Json(t->name) : Json(); }
};
template <>
struct FieldTraits<const ObjectTemplate*> {
    static Json get(const ObjectTemplate* const& t) { return t ? Json(t->name) : Json(); }
};

}  // namespace vollary
