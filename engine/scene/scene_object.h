#pragma once
// Scene objects: a name, a tag, children, activation, a transform and components.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace vollary {

class World;

// The one shared, immutable copy of a name or tag. Every clone of a segment carries the same few
// names, so objects point at these instead of holding a string each; they live for the program.
const std::string* internName(std::string name);

class SceneObject {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return *name_; }
    void setName(std::string name) { name_ = internName(std::move(name)); }
    const std::string& tag() const { return *tag_; }
    void setTag(std::string tag);
    // "Parent/Child" from the root down.
    std::string path() const;

    // Activation: the own flag, and whether this and every ancestor are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Hierarchy. Setting a parent keeps the local transform.
    SceneObject* parent() const { return parent_; }
    void setParent(SceneObject* parent);
    const std::vector<SceneObject*>& children() const { return children_ ? *children_ : noChildren(); }
    SceneObject* child(size_t index) const {
        const auto& kids = children();
        return index < kids.size() ? kids[index] : nullptr;
    }
    // A direct child by name, or a path "A/B" below this object.
    SceneObject* find(std::string_view nameOrPath) const;

    // Transform. World values are derived from the parent chain.
    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& local);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    const glm::quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const glm::quat& local);
    // Degrees, each in [0, 360). Rotations apply z, then x, then y.
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 eulerAngles() const;  // of the world rotation
    void setEulerAngles(const glm::vec3& degrees);
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& scale);
    glm::vec3 lossyScale() const;
    const glm::mat4& worldMatrix() const;
    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    glm::vec3 forward() const;
    // Increases whenever this object's world transform may have changed.
    uint64_t transformVersion() const { return transformVersion_; }

    // Components, in the order they were added.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->unusedHooks_ |= Component::inheritedHooks<T>();
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : children())
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    // By class name as the component declares it.
    Component* getComponent(std::string_view className) const;
    std::vector<Component*> components() const;
    // Every component held, destroyed ones not yet removed included, without copying the list.
    template <class Fn>
    void forEachHeldComponent(Fn&& fn) const {
        for (const auto& c : components_) fn(*c);
    }

    // Destroyed at the end of the frame, with its children.
    void destroy();
    bool destroyed() const { return destroyed_; }
    // Survives scene loads (applies to the root of the hierarchy).
    void keepAcrossScenes();
    bool keptAcrossScenes() const;
    // Template prototypes are never part of the running scene.
    bool isPrototype() const { return prototype_; }

    World& world() const { return *world_; }

private:
    friend class World;
    void attach(std::unique_ptr<Component> c);
    void refreshActiveInHierarchy(bool parentActive);
    void transformChanged();
    static const std::vector<SceneObject*>& noChildren();
    void addChild(SceneObject* child);
    void removeChild(SceneObject* child);

    World* world_;
    const std::string* name_;
    const std::string* tag_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool keep_ = false;
    bool prototype_ = false;
    // Kept beside the other flags so that they share one word.
    bool eulerHintValid_ = true;
    mutable bool worldDirty_ = true;
    SceneObject* parent_ = nullptr;
    // Most objects are leaves: the list is made with the first child (and then kept).
    std::unique_ptr<std::vector<SceneObject*>> children_;
    std::vector<std::unique_ptr<Component>> components_;

    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    glm::vec3 eulerHint_{0.f};
    mutable glm::mat4 worldMatrix_{1.f};
    uint64_t transformVersion_ = 0;
};

// A turn of `radians` about a unit axis, the same bits on every build (glm's angleAxis takes the
// C library's sine).
glm::quat turnAbout(float radians, const glm::vec3& axis);
// Rotation from Euler degrees: z, then x, then y.
glm::quat quatFromEuler(const glm::vec3& degrees);
// Euler degrees in [0, 360) for a rotation, the inverse of quatFromEuler.
glm::vec3 eulerFromQuat(const glm::quat& q);
// An angle folded into [0, 360).
float wrapDegrees(float degrees);

}  // namespace vollary
