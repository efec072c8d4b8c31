// The adventure levels headless: the frame cost of a fully laid level against an arcade level of as
// many segments in the same run, the time to build each level's scene, and whether the autopilot
// wins every level for seeds 1 to 5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "arcade_run.h"
#include "game/adventure/f1_player_horizontal_movement.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/pilot/autopilot.h"

using namespace vollary;
using vollary::bench::gameEngine;
using vollary::bench::kDt;

namespace {

// Flies the bird level, out of the obstacles' depth, over a stretch of the laid level; `Motion` is
// either mode's forward motion.
template <class Motion>
struct HeldFlight {
    std::unique_ptr<Engine> engine;
    SceneObject* bird = nullptr;
    Motion* h = nullptr;
    RigidBody* rb = nullptr;
    float stretch = 0;

    explicit HeldFlight(const std::string& scene) : engine(gameEngine(1)) {
        engine->openScene(scene);
        bird = engine->world().find("Bird");
        h = bird->getComponent<Motion>();
        rb = bird->getComponent<RigidBody>();
        rb->useGravity = false;
        bird->setPosition({0.f, 2.f, 20.f});
        engine->frame(kDt);
    }
    void streamTo(size_t count) {
        const float speed = h->velocity;
        h->velocity = 600.f;
        for (int k = 0; k < 10000 && h->segments().size() < count; ++k) engine->frame(kDt);
        h->velocity = speed;
        h->acceleration = 0.f;
        stretch = 30.f;
        bird->setPosition({stretch, 2.f, 20.f});
    }
    void hold() { bench::holdOverStretch(*bird, *rb, stretch); }
};

// The last level laid in full: its 30 obstacles and the house, after the start segment.
constexpr size_t kLevelSegments = 32;

void BM_ArcadeFrameSameLength(benchmark::State& state) {
    HeldFlight<FPlayerHorizontalMovement> a("Zintaro");
    a.streamTo(kLevelSegments);
    for (auto _ : state) {
        a.engine->frame(kDt);
        a.hold();
    }
    state.counters["segments"] = static_cast<double>(a.h->segments().size());
}
BENCHMARK(BM_ArcadeFrameSameLength)->Unit(benchmark::kMicrosecond);

void BM_AdventureFrame(benchmark::State& state) {
    HeldFlight<F1PlayerHorizontalMovement> a("1-9");
    a.streamTo(kLevelSegments);
    for (auto _ : state) {
        a.engine->frame(kDt);
        a.hold();
    }
    state.counters["segments"] = static_cast<double>(a.h->segments().size());
    state.counters["won"] = a.h->GetVictory() ? 1 : 0;
}
BENCHMARK(BM_AdventureFrame)->Unit(benchmark::kMicrosecond);

void BM_AdventureSceneBuild(benchmark::State& state) {
    const std::string level = "1-" + std::to_string(state.range(0));
    auto e = gameEngine(1);
    e->openScene("StartMenu");
    for (auto _ : state) {
        // Building the scene and its components' creation, as a load from the start menu does.
        benchmark::DoNotOptimize(e->openScene(level));
        state.PauseTiming();
        e->openScene("StartMenu");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdventureSceneBuild)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);

// One attempt of a level flown by the pilot, as `--scene L --autopilot --seed S` runs it.
void BM_AutopilotWins(benchmark::State& state) {
    const std::string level = "1-" + std::to_string(state.range(0));
    const uint64_t seed = static_cast<uint64_t>(state.range(1));
    bool won = false;
    int frames = 0;
    float reached = 0;
    for (auto _ : state) {
        auto e = gameEngine(seed);
        e->openScene(level);
        enableAutopilot(*e);
        SceneObject* bird = e->world().find("Bird");
        auto* h = bird->getComponent<F1PlayerHorizontalMovement>();
        frames = 0;
        do {
            e->frame(kDt);
            ++frames;
        } while (h->velocity > 0 && frames < 60 * 60 * 3);
        won = h->GetVictory();
        reached = bird->position().x;
    }
    state.counters["won"] = won ? 1 : 0;
    state.counters["frames"] = frames;
    state.counters["x"] = reached;
}
BENCHMARK(BM_AutopilotWins)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 9, 1), benchmark::CreateDenseRange(1, 5, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
