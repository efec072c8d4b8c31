/*
 * Keeps the drawable components of a world and finds the mesh renderers a frustum can see.
 * Additions and moves only mark a renderer's slot dirty; collectVisible() files the dirty slots
 * into the grid, or into a short list for large boxes, and then tests what lies in the cells the
 * frustum covers. Slots index entries_ and are reused after removal, so the maps, cells and lists
 * must drop a slot before it is freed. Lights, cameras, particle systems and environments are
 * plain lists in order of arrival.
 */
#include "engine/render/render_registry.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace vollary {
namespace {
// Renderers that would span more cells than this are kept on a short list tested every frame.
constexpr int kMaxCellsPerEntry = 27;

// Keeps the order of the rest, which decides the choice in mainCamera() and environment(). A
// component that is not in the list changes nothing, so onComponentRemoved() can try each list in
// turn.
template <class T>
void eraseValue(std::vector<T*>& v, const Component* c) {
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
}  // namespace

RenderRegistry::RenderRegistry(World& world, float cellSize) : world_(world), cellSize_(std::max(cellSize, 0.01f)) {
    world_.addObserver(this);
    // Components that were there before the observer was registered are picked up here.
    for (auto* o : world_.objects())
        for (auto* c : o->components())
            if (!c->destroyed()) add(*c);
}

RenderRegistry::~RenderRegistry() { world_.removeObserver(this); }

// Cells are distinct within -1048576..1048575 on each axis, and file() clamps inside that. Cell
// (-1, 0, 2) folds -1 to 0x1fffff, giving (0x1fffff << 42) | 2.
uint64_t RenderRegistry::key(int x, int y, int z) {
    // 21 bits per axis, two's complement folded.
    auto f = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1fffffu); };
    return (f(x) << 42) | (f(y) << 21) | f(z);
}

void RenderRegistry::onComponentAdded(Component& c) { add(c); }

void RenderRegistry::add(Component& c) {
    if (auto* r = dynamic_cast<MeshRenderer*>(&c)) {
        if (slotOf_.count(r)) return;
        uint32_t slot;
        if (!freeSlots_.empty()) {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            slot = static_cast<uint32_t>(entries_.size());
            entries_.emplace_back();
        }
        entries_[slot] = Entry{};
        entries_[slot].renderer = r;
        slotOf_[r] = slot;
        slotsByObject_.emplace(&r->object(), slot);
        // The mesh is usually set right after the component is added: file it on the next frame.
        markDirty(slot);
    } else if (auto* l = dynamic_cast<Light*>(&c)) {
        lights_.push_back(l);
    } else if (auto* cam = dynamic_cast<Camera*>(&c)) {
        cameras_.push_back(cam);
    } else if (auto* p = dynamic_cast<ParticleSystem*>(&c)) {
        particles_.push_back(p);
    } else if (auto* e = dynamic_cast<Environment*>(&c)) {
        environments_.push_back(e);
    }
}

void RenderRegistry::onComponentRemoved(Component& c) {
    if (auto* r = dynamic_cast<MeshRenderer*>(&c)) {
        auto it = slotOf_.find(r);
        if (it == slotOf_.end()) return;
        const uint32_t slot = it->second;
        unfile(slot);
        auto [b, e] = slotsByObject_.equal_range(&r->object());
        for (auto j = b; j != e; ++j)
            if (j->second == slot) {
                slotsByObject_.erase(j);
                break;
            }
        // Left in the list, the number would later stand for whichever renderer takes the slot
        // next.
        if (entries_[slot].dirty) dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), slot), dirty_.end());
        entries_[slot] = Entry{};
        freeSlots_.push_back(slot);
        slotOf_.erase(it);
        return;
    }
    eraseValue(lights_, &c);
    eraseValue(cameras_, &c);
    eraseValue(particles_, &c);
    eraseValue(environments_, &c);
}

void RenderRegistry::onTransformChanged(SceneObject& o) {
    auto [b, e] = slotsByObject_.equal_range(&o);
    for (auto it = b; it != e; ++it) markDirty(it->second);
}

void RenderRegistry::onActiveChanged(SceneObject&) {
    // Inactive renderers stay filed and are skipped when met; activation is checked per candidate.
}

// The flag keeps a slot on the list at most once, however often its object moves in a frame.
void RenderRegistry::markDirty(uint32_t slot) {
    Entry& e = entries_[slot];
    if (e.dirty) return;
    e.dirty = true;
    dirty_.push_back(slot);
}

// Walks the cell range stored by file(), not the renderer's present box, which may have moved
// since. This is why unfiling comes before filing in refileDirty().
void RenderRegistry::unfile(uint32_t slot) {
    Entry& e = entries_[slot];
    if (!e.filed) return;
    e.filed = false;
    if (e.large) {
        large_.erase(std::remove(large_.begin(), large_.end(), slot), large_.end());
        return;
    }
    for (int x = e.cellMin.x; x <= e.cellMax.x; ++x)
        for (int y = e.cellMin.y; y <= e.cellMax.y; ++y)
            for (int z = e.cellMin.z; z <= e.cellMax.z; ++z) {
                auto it = cells_.find(key(x, y, z));
                if (it == cells_.end()) continue;
                auto& v = it->second;
                // Order within a cell does not matter, so the last slot fills the gap.
                if (auto j = std::find(v.begin(), v.end(), slot); j != v.end()) {
                    *j = v.back();
                    v.pop_back();
                }
                if (v.empty()) cells_.erase(it);
            }
}

void RenderRegistry::file(uint32_t slot) {
    Entry& e = entries_[slot];
    MeshRenderer* r = e.renderer;
    e.bounds = r->worldBounds();
    // The mesh pointer and both revisions are noted for stale() to compare with later.
    e.mesh = r->mesh.get();
    e.meshRevision = r->mesh ? r->mesh->revision() : 0;
    e.rendererRevision = r->meshRevision();
    // With 16-unit cells a box from -8 to 8 on each axis spans cells -1 to 0, so it is filed in 8
    // cells. The clamp keeps the conversion to int and the key in range.
    auto cell = [this](float v) {
        const float c = std::floor(v / cellSize_);
        return static_cast<int>(std::clamp(c, -1048000.f, 1048000.f));
    };
    e.cellMin = {cell(e.bounds.min.x), cell(e.bounds.min.y), cell(e.bounds.min.z)};
    e.cellMax = {cell(e.bounds.max.x), cell(e.bounds.max.y), cell(e.bounds.max.z)};
    const glm::ivec3 span = e.cellMax - e.cellMin + glm::ivec3(1);
    const long long count = static_cast<long long>(span.x) * span.y * span.z;
    e.filed = true;
    e.large = count > kMaxCellsPerEntry;
    if (e.large) {
        large_.push_back(slot);
        return;
    }
    for (int x = e.cellMin.x; x <= e.cellMax.x; ++x)
        for (int y = e.cellMin.y; y <= e.cellMax.y; ++y)
            for (int z = e.cellMin.z; z <= e.cellMax.z; ++z) cells_[key(x, y, z)].push_back(slot);
}

void RenderRegistry::refileDirty() {
    stats_.refiled = dirty_.size();
    // Filing may not add to the list, but take a copy anyway so the loop stays simple.
    std::vector<uint32_t> list;
    list.swap(dirty_);
    for (uint32_t slot : list) {
        Entry& e = entries_[slot];
        if (!e.renderer) continue;
        e.dirty = false;
        unfile(slot);
        file(slot);
    }
}

// Three changes count: another mesh pointer, a swap through setMesh(), and a new revision of the
// same mesh.
bool RenderRegistry::stale(const Entry& e) const {
    const MeshRenderer* r = e.renderer;
    return r->mesh.get() != e.mesh || r->meshRevision() != e.rendererRevision ||
           (r->mesh && r->mesh->revision() != e.meshRevision);
}

void RenderRegistry::collectVisible(const Frustum& frustum, std::vector<MeshRenderer*>& out) {
    // Stats are cleared first because refileDirty() writes its count into them.
    stats_ = {};
    refileDirty();
    // Raising the stamp forgets the last query without touching the entries. On a wrap to 0 the
    // entries are reset, or old stamps could match again.
    if (++stamp_ == 0) {
        for (auto& e : entries_) e.stamp = 0;
        stamp_ = 1;
    }
    const size_t before = out.size();
    // Marks stale slots but does not refile them here, since that would change the cells being
    // walked.
    auto consider = [&](uint32_t slot) {
        Entry& e = entries_[slot];
        // A box spanning several cells is met several times; the stamp lets it through once.
        if (e.stamp == stamp_) return;
        e.stamp = stamp_;
        ++stats_.candidates;
        MeshRenderer* r = e.renderer;
        if (!r || !r->isActive() || !r->mesh) return;
        // A mesh swapped behind our back: file it again next frame, draw it where we know it is now.
        if (stale(e)) markDirty(slot);
        if (frustum.intersects(e.bounds)) out.push_back(r);
    };
    auto cell = [this](float v) { return static_cast<long long>(std::floor(v / cellSize_)); };
    const long long x0 = cell(frustum.box.min.x), x1 = cell(frustum.box.max.x);
    const long long y0 = cell(frustum.box.min.y), y1 = cell(frustum.box.max.y);
    const long long z0 = cell(frustum.box.min.z), z1 = cell(frustum.box.max.z);
    // Visits whichever is fewer, cells in range or filled cells. long double holds the product,
    // which could overflow an integer for a far-reaching frustum.
    const long double rangeCount = static_cast<long double>(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
    if (rangeCount <= static_cast<long double>(cells_.size())) {
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                for (long long z = z0; z <= z1; ++z) {
                    ++stats_.cellsVisited;
                    auto it = cells_.find(key(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)));
                    if (it == cells_.end()) continue;
                    for (uint32_t slot : it->second) consider(slot);
                }
    } else {
        // A frustum wider than the filled part of the grid: walk the filled cells instead.
        for (auto& [k, v] : cells_) {
            (void)k;
            ++stats_.cellsVisited;
            for (uint32_t slot : v) {
                const Entry& e = entries_[slot];
                // All filled cells are walked here, so boxes away from the frustum's box are
                // dropped early.
                if (e.bounds.intersects(frustum.box)) consider(slot);
            }
        }
    }
    // Large entries are in no cell, so they are tested on each query.
    for (uint32_t slot : large_) consider(slot);
    stats_.visible = out.size() - before;
}

void RenderRegistry::activeLights(std::vector<Light*>& out) const {
    for (auto* l : lights_)
        if (l->isActive()) out.push_back(l);
}

void RenderRegistry::activeParticleSystems(std::vector<ParticleSystem*>& out) const {
    for (auto* p : particles_)
        if (p->isActive()) out.push_back(p);
}

// The first active camera flagged main wins; without one, the first active camera does. Null when
// none is active.
Camera* RenderRegistry::mainCamera() const {
    Camera* first = nullptr;
    for (auto* c : cameras_) {
        if (!c->isActive()) continue;
        if (c->main) return c;
        if (!first) first = c;
    }
    return first;
}

Environment* RenderRegistry::environment() const {
    for (auto* e : environments_)
        if (e->isActive()) return e;
    return nullptr;
}

}  // namespace vollary
