#pragma once
// STUB: contract only; the physics engineer replaces this file and keeps these signatures.
#include <glm/vec3.hpp>

#include "engine/scene/world.h"

namespace vollary {

class PhysicsWorld : public WorldObserver {
public:
    explicit PhysicsWorld(World& world) : world_(world) {}
    // Runs as many fixed steps of fixedStep() as the frame time has accumulated.
    void advance(float frameDt) { (void)frameDt; }
    static constexpr float fixedStep() { return 0.02f; }
    glm::vec3 gravity() const { return gravity_; }
    void setGravity(const glm::vec3& g) { gravity_ = g; }

private:
    World& world_;
    glm::vec3 gravity_{0.f, -9.81f, 0.f};
};

}  // namespace vollary
