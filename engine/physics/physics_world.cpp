/*
 * Moves bodies in fixed time steps, finds the pairs of objects whose colliders begin to touch and
 * tells the components of both. Notifications from the world add, drop or mark entries as dirty;
 * flushDirty() later sorts the marked ones into movers, which have a RigidBody on their object or
 * above it, and static colliders, kept in a hash grid or, when large, in a separate list.
 * advance() turns frame time into calls of step(), which moves the bodies, sweeps the movers along
 * their way and compares the sorted contacts with those of the step before. The lists hold bare
 * pointers into entries_, so entry addresses must stay stable and an entry must leave the lists
 * before it is erased.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/overlap.h"
#include "engine/scene/scene_object.h"

namespace vollary {

namespace {

// Colliders spanning more cells than this skip the grid and are tested by every mover.
constexpr int64_t kMaxCellsPerCollider = 512;
// A mover spanning more cells than this scans the static colliders instead of the cells.
constexpr int64_t kMaxCellsPerQuery = 4096;
// Cell coordinates run from -2^20 to 2^20 - 1, which is what the 21-bit fields of cellKey() can
// hold; change both together.
constexpr int kCoordLimit = 1 << 20;

// Must pass before bounds go to cellOf(): a NaN survives the clamp there, and casting it to int is
// undefined.
bool finite(const Bounds& b) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b.min[i]) || !std::isfinite(b.max[i])) return false;
    return true;
}

// Floor, not a plain cast, keeps the cells on both sides of zero apart: -0.1 falls in cell -1, not
// 0. Clamping comes before the cast so that huge values fit; what lies beyond the limit shares the
// border cells, and the bounds test sorts that out.
int cellCoord(float v) {
    const double c = std::floor(static_cast<double>(v) / PhysicsWorld::cellSize());
    return static_cast<int>(std::clamp(c, -static_cast<double>(kCoordLimit), static_cast<double>(kCoordLimit - 1)));
}

glm::ivec3 cellOf(const glm::vec3& p) { return {cellCoord(p.x), cellCoord(p.y), cellCoord(p.z)}; }

// Shifts each coordinate to start at zero and packs three 21-bit fields into 63 bits, so different
// cells within the limit get different keys.
uint64_t cellKey(int x, int y, int z) {
    auto part = [](int v) { return static_cast<uint64_t>(v + kCoordLimit) & ((uint64_t{1} << 21) - 1); };
    return (part(x) << 42) | (part(y) << 21) | part(z);
}

// Both corners are included: (0, 0, 0) to (1, 0, 2) gives 2 * 1 * 3 = 6.
int64_t cellCount(const glm::ivec3& lo, const glm::ivec3& hi) {
    return int64_t(hi.x - lo.x + 1) * int64_t(hi.y - lo.y + 1) * int64_t(hi.z - lo.z + 1);
}

// Needs a list already ordered by seq and keeps it so. An entry already present is left alone,
// which lets classify() insert a mover again.
template <class T>
void insertBySeq(std::vector<T*>& list, T* e) {
    auto it = std::lower_bound(list.begin(), list.end(), e, [](const T* a, const T* b) { return a->seq < b->seq; });
    if (it == list.end() || *it != e) list.insert(it, e);
}

// Keeps the order of the rest and does nothing when the entry is absent, so callers need not know
// whether it is listed.
template <class T>
void eraseFrom(std::vector<T*>& list, T* e) {
    list.erase(std::remove(list.begin(), list.end(), e), list.end());
}

// The nearest body wins, starting with the object itself; whether that body is active plays no
// part.
const RigidBody* bodyOf(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* rb = p->getComponent<RigidBody>()) return rb;
    return nullptr;
}

// Marks the colliders that have an entry here.
constexpr uint8_t kEntryMark = 1;

// The registered entries of an object's colliders, in the order of its components. Objects move
// often (a bird and every part of it, each step): the marks spare a cast per component.
template <class Entries, class Fn>
void forEachEntryOf(Entries& entries, const SceneObject& o, Fn&& fn) {
    // The unchecked cast relies on addCollider() setting this mark on colliders alone, and on
    // removeCollider() clearing it.
    o.forEachHeldComponent([&](Component& c) {
        if (!c.markedBy(kEntryMark)) return;
        if (auto it = entries.find(static_cast<Collider*>(&c)); it != entries.end()) fn(it->second);
    });
}

}  // namespace

glm::vec3 PhysicsWorld::pathOf(const Entry& e) { return e.way ? e.way->path : glm::vec3(0.f); }

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    // Pick up whatever the world already holds; later changes arrive as notifications.
    for (SceneObject* o : world_.objects())
        for (Component* c : o->components()) onComponentAdded(*c);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::advance(float frameDt) {
    // Written as a negation so that NaN is rejected along with zero and negative times.
    if (!(frameDt > 0.f) || !std::isfinite(frameDt)) return;
    const double h = fixedStep();
    // Frame times such as 1/50 in float fall a hair short of a whole step; the tolerance counts them.
    constexpr double tolerance = 1e-6;
    // Time short of a whole step carries over: with a step of 0.02, a frame of 0.05 runs two steps
    // and leaves 0.01.
    accumulator_ += frameDt;
    // A body that has just joined (or rejoined) sets out from where it stands now, before any
    // game code of this frame moves it.
    flushDirty();
    anchorNewMovers();
    int n = 0;
    while (accumulator_ >= h - tolerance) {
        // Drops the backlog after a long frame, so the simulation slows down instead of needing
        // ever more steps to catch up.
        if (n == maxStepsPerFrame()) {
            accumulator_ = 0;
            break;
        }
        accumulator_ -= h;
        step();
        ++n;
    }
    // Runs even when no step did, because the fraction of the step reached changes with the frame.
    updateDrawOffsets();
}

// Draws a body between its last two places: with a quarter of the step elapsed and a last move of
// 4, the offset is -3.
void PhysicsWorld::updateDrawOffsets() {
    const float lag = 1.f - std::clamp(stepFraction(), 0.f, 1.f);
    for (DrawLag& d : lags_) d.offset = -lag * d.lastMove;
}

// Offsets of moving ancestors add up, since a child is carried along with them.
glm::vec3 PhysicsWorld::drawOffset(const SceneObject& o) const {
    if (lags_.empty()) return glm::vec3(0.f);
    glm::vec3 sum(0.f);
    for (const SceneObject* p = &o; p; p = p->parent())
        for (const DrawLag& d : lags_)
            if (d.object == p) sum += d.offset;
    return sum;
}

// Gives a mover without a starting point its present centre. One that takes no part loses its
// start, so when it is switched on again it does not sweep the distance from where it was switched
// off.
void PhysicsWorld::anchorNewMovers() {
    for (Entry* m : movers_) {
        Way& way = *m->way;
        if (!participates(*m)) {
            way.hasFrom = false;
        } else if (!way.hasFrom) {
            way.from = m->object->transformPoint(m->collider->center);
            way.hasFrom = true;
        }
    }
}

void PhysicsWorld::step() {
    ++steps_;
    // Hooks of the previous step may have added or moved colliders, so the lists are brought up to
    // date before ways are anchored.
    flushDirty();
    anchorNewMovers();

    const float h = fixedStep();
    lags_.clear();
    for (size_t i = 0; i < bodies_.size(); ++i) {
        RigidBody* rb = bodies_[i];
        // A kinematic body is not moved here, but its colliders are still movers and are swept
        // along whatever way other code moved them.
        if (rb->destroyed() || !rb->isActive() || rb->isKinematic || rb->object().isPrototype()) continue;
        // Velocity changes before the move, so gravity acts at once: from rest, with -10 and a
        // step of 0.02, the velocity becomes -0.2 and the move -0.004.
        if (rb->useGravity) rb->velocity += gravity_ * h;
        if (rb->velocity == glm::vec3(0.f)) continue;
        SceneObject& o = rb->object();
        const glm::vec3 move = rb->velocity * h;
        o.setPosition(o.position() + move);
        lags_.push_back({&o, move, glm::vec3(0.f)});
    }
    flushDirty();

    // Contacts of this step: every mover against the static colliders in its cells, the
    // oversized ones, and the movers of other bodies.
    for (Entry* m : movers_) {
        if (!participates(*m)) continue;
        m->bounds = m->collider->worldBounds();
        const glm::vec3 at = m->object->transformPoint(m->collider->center);
        Way& way = *m->way;
        // Without a starting point the path is zero, and the mover is tested just where it stands.
        const glm::vec3 path = way.hasFrom ? at - way.from : glm::vec3(0.f);
        const bool sane = finite(m->bounds) && std::isfinite(path.x) && std::isfinite(path.y) && std::isfinite(path.z);
        way.path = sane ? path : glm::vec3(0.f);
        way.from = at;
        // A broken position or path forgets the start, so anchorNewMovers() sets a new one later.
        way.hasFrom = sane;
        // Widens the box back to the start, so a fast mover meets what it passed: a box from 4 to
        // 5 after a path of 3 becomes 1 to 5.
        if (way.path != glm::vec3(0.f))
            m->bounds.encapsulate(Bounds{m->bounds.min - way.path, m->bounds.max - way.path});
    }

    std::vector<Contact> now;
    // A second pass, because consider() reads the bounds and path of other movers too, and these
    // must all be set by now.
    for (size_t i = 0; i < movers_.size(); ++i) {
        Entry* m = movers_[i];
        if (!participates(*m) || !finite(m->bounds)) continue;
        // A new stamp per mover lets consider() skip a collider already met in another cell.
        ++stamp_;
        auto consider = [&](Entry* s) {
            if (s->stamp == stamp_) return;
            s->stamp = stamp_;
            if (s->object == m->object || !participates(*s)) return;
            // Parts of one body do not touch each other.
            if (s->moving && s->body == m->body) return;
            // The cheap box test comes first and spares most of the exact ones.
            if (!m->bounds.intersects(s->bounds) || !test(*m, *s)) return;
            Contact c;
            // The smaller ordinal goes first, so a pair looks the same whichever side found it.
            // Sorting, comparing with the last step and touching() depend on this.
            const bool mFirst = m->ordinal < s->ordinal;
            c.a = mFirst ? m->ordinal : s->ordinal;
            c.b = mFirst ? s->ordinal : m->ordinal;
            c.objA = mFirst ? m->object : s->object;
            c.objB = mFirst ? s->object : m->object;
            now.push_back(c);
        };
        const glm::ivec3 lo = cellOf(m->bounds.min), hi = cellOf(m->bounds.max);
        // For a huge mover, walking the entries costs less than looking up thousands of cells.
        if (cellCount(lo, hi) > kMaxCellsPerQuery) {
            for (auto& [key, e] : entries_)
                if (e.gridded) consider(&e);
        } else {
            for (int x = lo.x; x <= hi.x; ++x)
                for (int y = lo.y; y <= hi.y; ++y)
                    for (int z = lo.z; z <= hi.z; ++z) {
                        auto it = cells_.find(cellKey(x, y, z));
                        if (it == cells_.end()) continue;
                        for (Entry* s : it->second) consider(s);
                    }
        }
        for (Entry* s : oversized_) consider(s);
        // Movers are not in the grid; starting at i + 1 tests each pair of them once.
        for (size_t j = i + 1; j < movers_.size(); ++j) consider(movers_[j]);
    }
    // Ordinals belong to objects, so several touching colliders of the same two objects collapse
    // into one contact. The order is also needed by set_difference and by the search in
    // touching().
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());

    std::vector<Contact> begun;
    // Keeps what is new: after {1-2}, a step that finds {1-2, 1-5} reports 1-5. A contact that
    // ended vanishes without a hook.
    std::set_difference(now.begin(), now.end(), contacts_.begin(), contacts_.end(), std::back_inserter(begun));
    // Stored before the hooks run, so touching() called from a hook sees this step. Removals
    // inside hooks edit contacts_, not the list being walked.
    contacts_ = std::move(now);

    // Hooks run after detection: they may move, destroy or deactivate objects freely.
    for (const Contact& c : begun) {
        SceneObject* a = c.objA;
        SceneObject* b = c.objB;
        // An earlier hook in this loop may have destroyed or deactivated either object.
        if (a->destroyed() || b->destroyed() || !a->activeInHierarchy() || !b->activeInHierarchy()) continue;
        for (Component* comp : a->components())
            if (comp->isActive()) comp->onContact(*b);
        for (Component* comp : b->components())
            if (comp->isActive()) comp->onContact(*a);
    }
}

// Returns 0 when the object has no registered collider. The first entry is enough, as all entries
// of an object share one ordinal.
uint64_t PhysicsWorld::ordinalOf(const SceneObject& o) const {
    uint64_t ordinal = 0;
    forEachEntryOf(entries_, o, [&](const Entry& e) {
        if (!ordinal) ordinal = e.ordinal;
    });
    return ordinal;
}

// Answers from the contacts of the last step, not from where the objects stand now; the order of
// the arguments does not matter.
bool PhysicsWorld::touching(const SceneObject& a, const SceneObject& b) const {
    const uint64_t oa = ordinalOf(a), ob = ordinalOf(b);
    if (!oa || !ob) return false;
    Contact key;
    key.a = std::min(oa, ob);
    key.b = std::max(oa, ob);
    return std::binary_search(contacts_.begin(), contacts_.end(), key);
}

void PhysicsWorld::onComponentAdded(Component& c) {
    if (c.object().isPrototype() || c.destroyed()) return;
    if (auto* col = dynamic_cast<Collider*>(&c)) {
        addCollider(*col);
    } else if (auto* rb = dynamic_cast<RigidBody*>(&c)) {
        if (std::find(bodies_.begin(), bodies_.end(), rb) == bodies_.end()) bodies_.push_back(rb);
        // A new body can turn the colliders of all objects below it from static into moving.
        markSubtreeDirty(rb->object());
    }
}

void PhysicsWorld::onComponentRemoved(Component& c) {
    if (auto* col = dynamic_cast<Collider*>(&c)) {
        removeCollider(*col);
    } else if (auto* rb = dynamic_cast<RigidBody*>(&c)) {
        eraseFrom(bodies_, rb);
        // A lag left behind would keep shifting the drawn object after its body is gone.
        std::erase_if(lags_, [rb](const DrawLag& d) { return d.object == &rb->object(); });
        markSubtreeDirty(rb->object());
    }
}

// Marks the object's own colliders, not those of its children.
void PhysicsWorld::onTransformChanged(SceneObject& o) {
    forEachEntryOf(entries_, o, [this](Entry& e) { markDirty(e); });
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (auto it = entries_.find(&c); it != entries_.end()) markDirty(it->second);
}

void PhysicsWorld::onActiveChanged(SceneObject&) {
    // Inactive colliders stay in their cells and are skipped when met; their contacts end at
    // the next step because they no longer take part.
}

// Registering a collider twice has no effect. A new one is merely marked dirty, so it enters the
// grid or the movers at the next flush.
void PhysicsWorld::addCollider(Collider& c) {
    auto [it, inserted] = entries_.try_emplace(&c);
    if (!inserted) return;
    Entry& e = it->second;
    e.collider = &c;
    e.object = &c.object();
    c.setMarkedBy(kEntryMark, true);
    e.seq = static_cast<uint32_t>(nextSeq_++);
    // A further collider of an object takes the ordinal its others have.
    uint32_t ordinal = 0;
    forEachEntryOf(entries_, *e.object, [&](const Entry& other) {
        if (!ordinal && &other != &e) ordinal = other.ordinal;
    });
    // seq is per collider, the ordinal per object, both from one counter: a first collider may get
    // seq 7 and ordinal 8, a second on the same object seq 9 and again ordinal 8.
    e.ordinal = ordinal ? ordinal : static_cast<uint32_t>(nextSeq_++);
    markDirty(e);
}

// Erasing the entry comes last, since the steps before still use its bounds, object and ordinal. A
// pointer left in dirty_ does no harm: flushDirty() looks it up and finds nothing.
void PhysicsWorld::removeCollider(Collider& c) {
    auto it = entries_.find(&c);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    unGrid(e);
    eraseFrom(movers_, &e);
    // Its object's contacts end with the last of its colliders.
    bool others = false;
    forEachEntryOf(entries_, *e.object, [&](const Entry& other) { others = others || &other != &e; });
    if (!others) dropContactsOf(e.ordinal);
    c.setMarkedBy(kEntryMark, false);
    entries_.erase(it);
}

// Removing keeps the remaining contacts sorted, as touching() and the next step need.
void PhysicsWorld::dropContactsOf(uint64_t ordinal) {
    contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                   [ordinal](const Contact& c) { return c.a == ordinal || c.b == ordinal; }),
                    contacts_.end());
}

void PhysicsWorld::markDirty(Entry& e) {
    if (e.dirty) return;
    e.dirty = true;
    // Stores the collider rather than the entry, because the entry may be erased before the flush.
    dirty_.push_back(e.collider);
}

void PhysicsWorld::markSubtreeDirty(SceneObject& root) {
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        forEachEntryOf(entries_, *o, [this](Entry& e) { markDirty(e); });
        for (SceneObject* ch : o->children()) stack.push_back(ch);
    }
}

void PhysicsWorld::flushDirty() {
    if (dirty_.empty()) return;
    std::vector<Collider*> list;
    // Swapped out so that a mark made during the walk goes to a fresh list.
    list.swap(dirty_);
    for (Collider* c : list) {
        auto it = entries_.find(c);
        if (it == entries_.end() || !it->second.dirty) continue;
        // Cleared before classify(), so a mark set meanwhile would count for the next flush.
        it->second.dirty = false;
        classify(it->second);
    }
}

void PhysicsWorld::classify(Entry& e) {
    e.body = bodyOf(*e.object);
    const bool was = e.moving;
    e.moving = e.body != nullptr;
    // Must come before grid(), which overwrites the bounds that tell unGrid() which cells to
    // clear.
    unGrid(e);
    if (e.moving) {
        // A collider that was already moving keeps its way, so the distance covered since the last
        // step is still swept.
        if (!was || !e.way) e.way = std::make_unique<Way>();  // its way starts at the next step
        insertBySeq(movers_, &e);
        return;
    }
    e.way.reset();
    eraseFrom(movers_, &e);
    grid(e);
}

void PhysicsWorld::grid(Entry& e) {
    e.bounds = e.collider->worldBounds();
    if (!finite(e.bounds)) return;  // a broken transform touches nothing
    const glm::ivec3 lo = cellOf(e.bounds.min), hi = cellOf(e.bounds.max);
    // A span of 8 by 8 by 8 cells is exactly 512 and still gridded; 9 by 8 by 8 goes to the
    // oversized list.
    if (cellCount(lo, hi) > kMaxCellsPerCollider) {
        e.oversized = true;
        insertBySeq(oversized_, &e);
        return;
    }
    e.gridded = true;
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z) cells_[cellKey(x, y, z)].push_back(&e);
}

void PhysicsWorld::unGrid(Entry& e) {
    if (e.oversized) {
        eraseFrom(oversized_, &e);
        e.oversized = false;
    }
    if (!e.gridded) return;
    e.gridded = false;
    // Its bounds are those it was gridded with: only movers' bounds change between steps.
    const glm::ivec3 lo = cellOf(e.bounds.min), hi = cellOf(e.bounds.max);
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z) {
                auto it = cells_.find(cellKey(x, y, z));
                if (it == cells_.end()) continue;
                eraseFrom(it->second, &e);
                // Empty cells are dropped, or the map would grow as colliders change place.
                if (it->second.empty()) cells_.erase(it);
            }
}

// Asked anew at each use instead of stored, which is why a change of activity needs no
// bookkeeping.
bool PhysicsWorld::participates(const Entry& e) { return e.collider->isActive() && !e.object->isPrototype(); }

// If `a` moved by 3 and `b` by 1 along the same axis, `a` is swept by 2 against `b` where it now
// stands.
bool PhysicsWorld::test(const Entry& a, const Entry& b) const {
    // The way of `a` as seen from `b`: both may have moved in this step.
    const glm::vec3 path = pathOf(a) - pathOf(b);
    const auto* sa = dynamic_cast<const SphereCollider*>(a.collider);
    const auto* sb = dynamic_cast<const SphereCollider*>(b.collider);
    const auto* ba = dynamic_cast<const BoxCollider*>(a.collider);
    const auto* bb = dynamic_cast<const BoxCollider*>(b.collider);
    if (sa && sb) return overlapsSwept(worldSphere(*sa), path, worldSphere(*sb));
    if (sa && bb) return overlapsSwept(worldSphere(*sa), path, worldBox(*bb));
    if (ba && sb) return overlapsSwept(worldBox(*ba), path, worldSphere(*sb));
    if (ba && bb) return overlapsSwept(worldBox(*ba), path, worldBox(*bb));
    // Any other volume: its world box, widened by its way, stands in for it.
    return a.bounds.intersects(b.bounds);
}

}  // namespace vollary

namespace vollary {

// Changes to a RigidBody need nothing here, since step() reads its fields afresh.
void PhysicsWorld::onFieldsChanged(Component& c) {
    if (auto* col = dynamic_cast<Collider*>(&c)) colliderChanged(*col);
}

}  // namespace vollary
