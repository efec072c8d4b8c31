#pragma once
// The physics of the running scene: fixed steps that move rigid bodies under gravity and report
// trigger contacts. There is no collision response; touching volumes only call onContact on the
// components of both objects, once when they begin to touch.
//
// A moving collider is swept: each step tests the whole way its volume went since the previous
// step, whether its body's velocity or game code moved it, so nothing is flown through at any speed.
//
// Only colliders that move with a rigid body (on their object or an ancestor) look for contacts.
// Every other collider sits in a uniform grid that changes only when the world reports a change,
// so a step costs the same however many far-away static colliders the level has accumulated.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/bounds.h"
#include "engine/scene/world.h"

namespace vollary {

class PhysicsWorld : public WorldObserver {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Runs as many fixed steps of fixedStep() as the frame time has accumulated; the remainder
    // carries over to the next frame.
    void advance(float frameDt);
    // One fixed step: integrate, then report the contacts that began.
    void step();
    static constexpr float fixedStep() { return 0.02f; }
    // At most this many steps per frame; a longer frame (a stall) drops the time it has left
    // instead of freezing the game while it catches up.
    static constexpr int maxStepsPerFrame() { return 50; }
    glm::vec3 gravity() const { return gravity_; }
    void setGravity(const glm::vec3& g) { gravity_ = g; }

    // Edge of one grid cell in world units.
    static constexpr float cellSize() { return 16.f; }

    // Colliders are re-read when their object moves. A change to a resting collider's centre,
    // size or radius alone is not seen by the world; game code that makes one calls this.
    void colliderChanged(Collider& c);

    // What the picture shows of a body between two steps: its objects are drawn moved by this
    // much (world units), so a body seems to stand where it was between its last two steps by the
    // time left over in the step, -(1 - left over / step) x the last step's move. The simulation,
    // the dump and the replays never see it. Zero for an object that moves with no body.
    glm::vec3 drawOffset(const SceneObject& o) const;
    // The share of a step that the frame time has accumulated since the last one, 0 to 1.
    float stepFraction() const { return static_cast<float>(accumulator_ / fixedStep()); }

    // Observation.
    double accumulatedTime() const { return accumulator_; }
    // The remainder a replay that starts in the middle of a session begins with.
    void setAccumulatedTime(double seconds) { accumulator_ = seconds; }
    uint64_t stepCount() const { return steps_; }
    bool touching(const SceneObject& a, const SceneObject& b) const;
    size_t contactCount() const { return contacts_.size(); }
    size_t colliderCount() const { return entries_.size(); }
    size_t movingColliderCount() const { return movers_.size(); }

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    void onTransformChanged(SceneObject& o) override;
    void onActiveChanged(SceneObject& o) override;
    void onFieldsChanged(Component& c) override;

private:
    // A mover's way: where its volume stood after the previous step, and how far it went since.
    struct Way {
        glm::vec3 from{0.f};
        glm::vec3 path{0.f};
        bool hasFrom = false;
    };
    // One per collider, and a level accumulates thousands of resting ones: what only movers
    // need sits behind `way`, and the grid cells are those of `bounds`. An object's colliders are
    // found through its own components, so objects need no table of their own.
    struct Entry {
        Collider* collider = nullptr;
        SceneObject* object = nullptr;
        const RigidBody* body = nullptr;  // the body it moves with, if any
        std::unique_ptr<Way> way;         // movers only
        uint64_t stamp = 0;
        uint32_t seq = 0;      // registration order, for deterministic ordering
        uint32_t ordinal = 0;  // of its object: the same for all its colliders while it has one
        bool moving = false;
        bool dirty = false;
        bool gridded = false;    // in grid cells, those `bounds` spans
        bool oversized = false;  // too big for cells: in the oversized list
        Bounds bounds;           // of a resting collider: where it stands; of a mover: the whole way of this step
    };
    struct Contact {
        uint64_t a = 0, b = 0;  // object ordinals, a < b
        SceneObject* objA = nullptr;
        SceneObject* objB = nullptr;
        bool operator<(const Contact& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Contact& o) const { return a == o.a && b == o.b; }
    };

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void markDirty(Entry& e);
    void markSubtreeDirty(SceneObject& o);
    void flushDirty();
    void anchorNewMovers();
    void classify(Entry& e);
    void unGrid(Entry& e);
    void grid(Entry& e);
    static bool participates(const Entry& e);
    static glm::vec3 pathOf(const Entry& e);
    bool test(const Entry& a, const Entry& b) const;
    void dropContactsOf(uint64_t ordinal);
    // The ordinal of an object with colliders here, 0 for one without.
    uint64_t ordinalOf(const SceneObject& o) const;

    World& world_;
    glm::vec3 gravity_{0.f, -9.81f, 0.f};
    double accumulator_ = 0;
    uint64_t steps_ = 0;
    uint64_t nextSeq_ = 1;
    uint64_t stamp_ = 0;

    std::unordered_map<const Collider*, Entry> entries_;
    std::vector<Collider*> dirty_;
    std::vector<Entry*> movers_;     // by seq
    std::vector<Entry*> oversized_;  // by seq
    std::unordered_map<uint64_t, std::vector<Entry*>> cells_;
    std::vector<RigidBody*> bodies_;  // in order of addition
    // The last step's move of each body that made one, and what that makes of the picture now.
    struct DrawLag {
        const SceneObject* object = nullptr;
        glm::vec3 lastMove{0.f}, offset{0.f};
    };
    std::vector<DrawLag> lags_;
    void updateDrawOffsets();
    std::vector<Contact> contacts_;   // sorted
};

}  // namespace vollary
