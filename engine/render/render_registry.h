#pragma once
// Everything drawable in a world, kept up to date from the world's notifications, so a frame
// never walks every renderer: mesh renderers are filed in a uniform spatial grid and only the
// cells under the camera's frustum are visited. Objects that move are re-filed when they move.
// Template prototypes never notify, so they never render.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/frustum.h"
#include "engine/scene/world.h"

namespace vollary {

class MeshRenderer;
class Light;
class Camera;
class ParticleSystem;
class Environment;

class RenderRegistry : public WorldObserver {
public:
    explicit RenderRegistry(World& world, float cellSize = 16.f);
    ~RenderRegistry() override;
    RenderRegistry(const RenderRegistry&) = delete;
    RenderRegistry& operator=(const RenderRegistry&) = delete;

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void onTransformChanged(SceneObject& o) override;
    void onActiveChanged(SceneObject& o) override;

    // Active mesh renderers whose world box meets the frustum, each once.
    void collectVisible(const Frustum& frustum, std::vector<MeshRenderer*>& out);

    // Active ones only.
    void activeLights(std::vector<Light*>& out) const;
    void activeParticleSystems(std::vector<ParticleSystem*>& out) const;
    Camera* mainCamera() const;
    Environment* environment() const;

    size_t rendererCount() const { return slotOf_.size(); }
    struct Stats {
        size_t cellsVisited = 0;
        size_t candidates = 0;
        size_t visible = 0;
        size_t refiled = 0;
    };
    const Stats& lastStats() const { return stats_; }

private:
    struct Entry {
        MeshRenderer* renderer = nullptr;
        Bounds bounds;
        glm::ivec3 cellMin{0}, cellMax{0};
        bool filed = false;
        bool large = false;
        bool dirty = false;
        const void* mesh = nullptr;
        uint64_t meshRevision = 0, rendererRevision = 0;
        uint32_t stamp = 0;
    };
    static uint64_t key(int x, int y, int z);
    void add(Component& c);
    void markDirty(uint32_t slot);
    void unfile(uint32_t slot);
    void file(uint32_t slot);
    void refileDirty();
    bool stale(const Entry& e) const;

    World& world_;
    float cellSize_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> freeSlots_;
    std::unordered_map<const MeshRenderer*, uint32_t> slotOf_;
    std::unordered_multimap<const SceneObject*, uint32_t> slotsByObject_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
    std::vector<uint32_t> large_;
    std::vector<uint32_t> dirty_;
    uint32_t stamp_ = 0;
    std::vector<Light*> lights_;
    std::vector<Camera*> cameras_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Environment*> environments_;
    Stats stats_;
};

}  // namespace vollary
