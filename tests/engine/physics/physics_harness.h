#pragma once
// A world with its own physics, stepped the way the engine's frame loop does.
#include <string>
#include <vector>

#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace vollary::testing {

// Records the names of the objects it was told about.
class ContactLog final : public Component {
public:
    std::vector<std::string> hits;
    void onContact(SceneObject& other) override { hits.push_back(other.name()); }
    VOLLARY_COMPONENT(ContactLog, hits)
};

struct PhysicsHarness {
    World world;
    PhysicsWorld physics{world};

    PhysicsHarness() { world.addObserver(&physics); }
    ~PhysicsHarness() { world.removeObserver(&physics); }

    void frame(float dt = 1.f / 60.f) {
        world.runStarts();
        physics.advance(dt);
        world.runFrame();
        world.runAfterFrame();
        world.flushDestroyed();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) frame(PhysicsWorld::fixedStep());
    }

    SceneObject& box(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.f),
                     SceneObject* parent = nullptr) {
        SceneObject& o = world.create(name, parent);
        o.setPosition(pos);
        o.addComponent<BoxCollider>().size = size;
        o.addComponent<ContactLog>();
        return o;
    }
    // A trigger sphere with a rigid body that does not fall.
    SceneObject& bird(const std::string& name, glm::vec3 pos, float radius = 0.5f) {
        SceneObject& o = world.create(name);
        o.setPosition(pos);
        auto& rb = o.addComponent<RigidBody>();
        rb.useGravity = false;
        auto& s = o.addComponent<SphereCollider>();
        s.radius = radius;
        s.isTrigger = true;
        o.addComponent<ContactLog>();
        return o;
    }
    static std::vector<std::string>& hits(SceneObject& o) { return o.getComponent<ContactLog>()->hits; }
};

}  // namespace vollary::testing
