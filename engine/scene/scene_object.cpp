/*
 * Keeps a tree of scene objects consistent as names, tags, parents, activation and transforms
 * change. A setter stores the local value, then pushes the change down the children and tells the
 * world, which hears nothing about prototypes. World matrices are computed only when read and
 * cached until a transform on the path to the root changes, whereas world rotation and scale are
 * multiplied up the parent chain on each call. Euler angles are kept beside the quaternion as a
 * hint, because converting back may give different angles.
 */
#include "engine/scene/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "engine/platform/exact_math.h"
#include "engine/scene/world.h"

namespace vollary {

// The sign of fmod follows its first argument, so negatives need lifting: -90 becomes 270, while
// 725 becomes 5.
float wrapDegrees(float d) {
    float r = std::fmod(d, 360.f);
    if (r < 0) r += 360.f;
    if (r >= 360.f) r -= 360.f;  // fmod of a tiny negative can round up to 360
    return r;
}

glm::quat turnAbout(float radians, const glm::vec3& axis) {
    const float half = radians * 0.5f;
    const float s = exact::sin(half);
    return {exact::cos(half), axis.x * s, axis.y * s, axis.z * s};
}

glm::quat quatFromEuler(const glm::vec3& deg) {
    const glm::vec3 r = glm::radians(deg);
    const glm::quat qx = turnAbout(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = turnAbout(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = turnAbout(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

// Reads the angles off the matrix of y * x * z, where row 1, column 2 holds -sin x. The clamp
// keeps rounding from pushing asin out of its domain. Near x = ±90 the y and z turns share an axis
// and only their combination is known, so z is set to 0 and y takes it all: (90, 30, 10) comes
// back as about (90, 20, 0).
glm::vec3 eulerFromQuat(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto r = [&](int row, int col) { return m[col][row]; };
    const float sx = std::clamp(-r(1, 2), -1.f, 1.f);
    float x = exact::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = exact::atan2(r(0, 2), r(2, 2));
        z = exact::atan2(r(1, 0), r(1, 1));
    } else {
        y = exact::atan2(-r(2, 0), r(0, 0));
        z = 0;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

const std::string* internName(std::string name) {
    static const std::string empty;
    if (name.empty()) return &empty;
    // Set nodes never move, so the pointers stay valid; objects are made on more than one thread.
    static std::mutex lock;
    // Allocated with new and never deleted, so names remain readable even by objects destroyed
    // during program exit.
    static auto* names = new std::unordered_set<std::string>;
    std::lock_guard guard(lock);
    return &*names->insert(std::move(name)).first;
}

SceneObject::SceneObject(World& world, std::string name)
    : world_(&world),
      name_(internName(std::move(name))),
      tag_(internName({})) {}
SceneObject::~SceneObject() = default;

const std::vector<SceneObject*>& SceneObject::noChildren() {
    static const std::vector<SceneObject*> none;
    return none;
}

void SceneObject::addChild(SceneObject* child) {
    if (!children_) children_ = std::make_unique<std::vector<SceneObject*>>();
    children_->push_back(child);
}

void SceneObject::removeChild(SceneObject* child) {
    if (children_) children_->erase(std::remove(children_->begin(), children_->end(), child), children_->end());
}

void SceneObject::setTag(std::string tag) {
    if (tag == *tag_) return;
    // This reference outlives the reassignment below because interned strings are never freed; the
    // world receives the old tag once the new one is in place.
    const std::string& old = *tag_;
    tag_ = internName(std::move(tag));
    if (!prototype_) world_->tagChanged(*this, old);
}

std::string SceneObject::path() const {
    if (!parent_) return *name_;
    return parent_->path() + "/" + *name_;
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Under an inactive parent only the own flag changes; it takes effect when the parent becomes
    // active.
    refreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    // Descendants depend on this object only through this value, so if it stays the same the whole
    // subtree is already right.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (!prototype_) world_->notifyActiveChanged(*this);
    for (auto* c : children()) c->refreshActiveInHierarchy(now);
}

// A null parent makes this a root. The links on both sides are updated before the world hears of
// the move, and activation and transforms follow, since both derive from the new parent.
void SceneObject::setParent(SceneObject* parent) {
    if (parent == parent_ || parent == this) return;
    SceneObject* old = parent_;
    if (old) old->removeChild(this);
    parent_ = parent;
    if (parent_) parent_->addChild(this);
    if (!prototype_) world_->reparented(*this, old);
    refreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
    transformChanged();
}

SceneObject* SceneObject::find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    const std::string_view head = nameOrPath.substr(0, slash);
    for (auto* c : children()) {
        if (c->destroyed_ || *c->name_ != head) continue;
        if (slash == std::string_view::npos) return c;
        // Siblings may share a name, so a failed search below one match goes on to the next: "A/B"
        // finds B under the second A if the first has none.
        if (auto* deeper = c->find(nameOrPath.substr(slash + 1))) return deeper;
    }
    return nullptr;
}

const glm::mat4& SceneObject::worldMatrix() const {
    if (worldDirty_) {
        glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.f), localScale_);
        worldMatrix_ = parent_ ? parent_->worldMatrix() * local : local;
        worldDirty_ = false;
    }
    return worldMatrix_;
}

glm::vec3 SceneObject::position() const { return glm::vec3(worldMatrix()[3]); }

void SceneObject::setPosition(const glm::vec3& world) {
    if (!parent_) return setLocalPosition(world);
    // With the parent at (10, 0, 0) and scaled by 2, world (14, 0, 0) becomes local (2, 0, 0).
    setLocalPosition(glm::vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.f)));
}

void SceneObject::setLocalPosition(const glm::vec3& local) {
    localPosition_ = local;
    transformChanged();
}

glm::quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void SceneObject::setRotation(const glm::quat& world) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void SceneObject::setLocalRotation(const glm::quat& local) {
    localRotation_ = glm::normalize(local);
    // The stored angles no longer describe this rotation, so the next read converts from the
    // quaternion.
    eulerHintValid_ = false;
    transformChanged();
}

glm::vec3 SceneObject::localEulerAngles() const { return eulerHintValid_ ? eulerHint_ : eulerFromQuat(localRotation_); }

void SceneObject::setLocalEulerAngles(const glm::vec3& deg) {
    // Written directly, since setLocalRotation would drop the hint. With it, (100, 0, 0) reads
    // back unchanged instead of as the equivalent (80, 180, 180).
    localRotation_ = quatFromEuler(deg);
    eulerHint_ = {wrapDegrees(deg.x), wrapDegrees(deg.y), wrapDegrees(deg.z)};
    eulerHintValid_ = true;
    transformChanged();
}

glm::vec3 SceneObject::eulerAngles() const { return parent_ ? eulerFromQuat(rotation()) : localEulerAngles(); }

void SceneObject::setEulerAngles(const glm::vec3& deg) {
    if (!parent_) return setLocalEulerAngles(deg);
    setRotation(quatFromEuler(deg));
}

void SceneObject::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    transformChanged();
}

// Multiplies per axis and ignores rotations between levels, so under a rotated child with an
// unevenly scaled parent it can differ from the scale in worldMatrix.
glm::vec3 SceneObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::vec3 SceneObject::transformPoint(const glm::vec3& local) const {
    return glm::vec3(worldMatrix() * glm::vec4(local, 1.f));
}
glm::vec3 SceneObject::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 SceneObject::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 SceneObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }

// Does not stop at objects already dirty: each change must still raise the version and notify the
// world for the whole subtree.
void SceneObject::transformChanged() {
    worldDirty_ = true;
    ++transformVersion_;
    if (!prototype_) world_->notifyTransformChanged(*this);
    for (auto* c : children()) c->transformChanged();
}

Component* SceneObject::getComponent(std::string_view className) const {
    for (auto& c : components_)
        if (!c->destroyed() && className == c->className()) return c.get();
    return nullptr;
}

std::vector<Component*> SceneObject::components() const {
    std::vector<Component*> out;
    out.reserve(components_.size());
    for (auto& c : components_)
        if (!c->destroyed()) out.push_back(c.get());
    return out;
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    components_.push_back(std::move(c));
    // The argument has been moved from by now, so the component is reached through the list.
    if (!prototype_) world_->componentAttached(*components_.back());
}

void SceneObject::destroy() {
    if (destroyed_) return;
    if (prototype_) return;  // prototypes belong to their template
    world_->markDestroyed(*this);
}

// The flag sits on the current root, so an object later moved under another root follows that
// root's flag.
void SceneObject::keepAcrossScenes() {
    SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    root->keep_ = true;
}

bool SceneObject::keptAcrossScenes() const {
    const SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->keep_;
}

}  // namespace vollary
