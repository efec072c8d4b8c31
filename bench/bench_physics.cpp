// One physics step with a growing number of far-away static box colliders and one moving
// trigger sphere with a rigid body, as in a long arcade run. The step should cost about the
// same at 10,000 colliders as at 10.
#include <benchmark/benchmark.h>

#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace {

using namespace vollary;

void PhysicsStepWithFarColliders(benchmark::State& state) {
    World world;
    PhysicsWorld physics(world);
    world.addObserver(&physics);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        // Passed segments: tubes behind the bird, a few to a segment.
        SceneObject& tube = world.create("Tube");
        tube.setPosition({-20.f - 2.5f * float(i / 4), float(i % 4) * 6.f - 9.f, 0.f});
        tube.addComponent<BoxCollider>().size = {1.f, 4.f, 1.f};
    }
    SceneObject& bird = world.create("Bird");
    bird.setPosition({0.f, 10.f, 0.f});
    auto& rb = bird.addComponent<RigidBody>();
    rb.useGravity = false;
    auto& sphere = bird.addComponent<SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 0.4f;
    // A near tube the bird keeps touching and leaving, so contacts are part of the cost.
    SceneObject& near = world.create("Near");
    near.setPosition({0.f, 0.f, 0.f});
    near.addComponent<BoxCollider>().size = {1.f, 4.f, 1.f};

    int i = 0;
    for (auto _ : state) {
        // Bob up and down through the near tube (between y = -10 and 10), so contacts begin and
        // end as part of the cost.
        rb.velocity = {0.f, (i++ / 50) % 2 ? 20.f : -20.f, 0.f};
        physics.step();
        benchmark::DoNotOptimize(physics.contactCount());
    }
    world.removeObserver(&physics);
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
}

BENCHMARK(PhysicsStepWithFarColliders)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
