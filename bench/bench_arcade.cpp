// The arcade scene headless: frames per second on one core, the frame cost with a long streamed
// level against a short one, how far the autopilot flies for seeds 1 to 5 and what it costs a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "arcade_run.h"
#include "game/pilot/autopilot.h"
#include "game/scenes/zintaro_layout.h"

using namespace vollary;
using vollary::bench::ArcadeRun;
using vollary::bench::kDt;

namespace {

// A long level flown level over the same stretch.
struct Arcade : ArcadeRun {
    explicit Arcade(uint64_t seed) : ArcadeRun(seed) { hover(); }
    // Streams segments until the level holds `count`, flying far and fast.
    void streamTo(size_t count) {
        const float speed = h->velocity;
        h->velocity = 600.f;  // ten units a frame: one segment per frame
        while (h->segments().size() < count) engine->frame(kDt);
        h->velocity = speed;
        h->acceleration = 0.f;
        stretch = bird->position().x;
    }
    void hold() { bench::holdOverStretch(*bird, *rb, stretch); }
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

// The arcade scene with the pilot flying.
struct PilotedArcade : ArcadeRun {
    Autopilot* pilot = nullptr;

    explicit PilotedArcade(uint64_t seed) : ArcadeRun(seed) {
        enableAutopilot(*engine);
        pilot = bird->getComponent<Autopilot>();
    }
    // Between the ground and the ceiling.
    bool insideCourse() const {
        const float y = bird->position().y;
        return y > zintaro::kGroundTop && y < zintaro::kTubeTop;
    }
};

// Tubes flown for seeds 1 to 5, until the first crash (at most five minutes of flight). A run that
// leaves the course, over the tubes or under the ground, is a failure, not a score.
void BM_AutopilotTubes(benchmark::State& state) {
    const uint64_t seed = static_cast<uint64_t>(state.range(0));
    int tubes = 0, frames = 0;
    bool inside = true;
    for (auto _ : state) {
        PilotedArcade a(seed);
        frames = 0;
        inside = true;
        while (a.h->velocity > 0 && frames < 60 * 60 * 5) {
            a.engine->frame(kDt);
            ++frames;
            if (a.h->velocity > 0 && !a.insideCourse()) {
                inside = false;
                break;
            }
        }
        tubes = a.h->tubes();
    }
    state.counters["tubes"] = inside ? tubes : 0;
    state.counters["frames"] = frames;
    if (!inside)
        state.SkipWithError(
            ("left the course at frame " + std::to_string(frames) + " after " + std::to_string(tubes) + " tubes")
                .c_str());
}
BENCHMARK(BM_AutopilotTubes)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

// One frame of the arcade flown by the pilot, the pilot's planning included; a crash starts the run again.
void BM_PilotFrame(benchmark::State& state) {
    PilotedArcade a(static_cast<uint64_t>(state.range(0)));
    const long long before = a.pilot->fieldsToJson()["rollouts"].get<long long>();
    for (auto _ : state) {
        a.engine->frame(kDt);
        if (a.h->velocity == 0) a.h->restartGame();
    }
    const long long rollouts = a.pilot->fieldsToJson()["rollouts"].get<long long>() - before;
    state.counters["rolloutsPerFrame"] = static_cast<double>(rollouts) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PilotFrame)->Arg(1)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
