// The arcade scene headless: frames per second on one core, the frame cost with a long streamed
// level against a short one, and how far the autopilot flies for seeds 1 to 5.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/pilot/autopilot.h"
#include "game/scenes/game_definition.h"
#include "game/shell/game_config.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {

constexpr float kDt = 1.f / 60.f;

struct Arcade {
    std::unique_ptr<Engine> engine;
    SceneObject* bird = nullptr;
    FPlayerHorizontalMovement* h = nullptr;
    RigidBody* rb = nullptr;

    explicit Arcade(uint64_t seed) {
        GameConfig::setBaseURLOverride("http://127.0.0.1:1");
        Engine::Options o = test::quietOptions(seed);
        engine = std::make_unique<Engine>(std::move(o));
        engine->log().setKeep(false);
        registerVollaryScenes(*engine);
        engine->openScene("Zintaro");
        bird = engine->world().find("Bird");
        h = dynamic_cast<FPlayerHorizontalMovement*>(bird->getComponent("FPlayerHorizontalMovement"));
        rb = bird->getComponent<RigidBody>();
        // Flying without crashing: the bird flies level, in front of the tubes' depth.
        rb->useGravity = false;
        bird->setPosition({0.f, 2.f, 20.f});
        engine->frame(kDt);
    }
    // Streams segments until the level holds `count`, flying far and fast.
    void streamTo(size_t count) {
        const float speed = h->velocity;
        h->velocity = 600.f;  // ten units a frame: one segment per frame
        while (h->segments().size() < count) engine->frame(kDt);
        h->velocity = speed;
        h->acceleration = 0.f;
        stretch = bird->position().x;
    }
    // Keeps the bird level and flying over the same stretch, so the level keeps the size under test.
    void hold() {
        rb->velocity = glm::vec3(0.f);
        glm::vec3 p = bird->position();
        if (p.x > stretch + 10.f) {
            p.x -= 10.f;
            bird->setPosition(p);
        }
    }
    float stretch = 0;
};

void BM_ArcadeFrame(benchmark::State& state) {
    Arcade a(1);
    a.streamTo(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        a.engine->frame(kDt);
        a.hold();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["segments"] = static_cast<double>(a.h->segments().size());
}
BENCHMARK(BM_ArcadeFrame)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_AutopilotTubes(benchmark::State& state) {
    const uint64_t seed = static_cast<uint64_t>(state.range(0));
    int tubes = 0, frames = 0;
    for (auto _ : state) {
        // As the headless runner does it: the seed, the scene, the pilot.
        GameConfig::setBaseURLOverride("http://127.0.0.1:1");
        Engine::Options o = test::quietOptions(seed);
        Engine e(std::move(o));
        e.log().setKeep(false);
        registerVollaryScenes(e);
        e.openScene("Zintaro");
        enableAutopilot(e);
        SceneObject* bird = e.world().find("Bird");
        auto* h = dynamic_cast<FPlayerHorizontalMovement*>(bird->getComponent("FPlayerHorizontalMovement"));
        frames = 0;
        while (h->velocity > 0 && frames < 60 * 60 * 5) {
            e.frame(kDt);
            ++frames;
        }
        tubes = h->tubes();
    }
    state.counters["tubes"] = tubes;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_AutopilotTubes)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
