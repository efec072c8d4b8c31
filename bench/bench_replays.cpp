// Replays: the size of a two-minute arcade run's replay at wall-clock frame times of 60 to 144 Hz,
// what recording adds to a game frame, and how fast a replay plays headlessly.
#include <benchmark/benchmark.h>

#include <random>

#include "arcade_run.h"
#include "engine/runtime/frame_clock.h"
#include "engine/runtime/replay.h"
#include "engine/runtime/replay_check.h"
#include "engine/runtime/replay_recorder.h"
#include "game/pilot/autopilot.h"

using namespace vollary;
using vollary::bench::ArcadeRun;

namespace {

// A display's frame intervals as a program measures them: the refresh period, a scheduler's jitter
// of a quarter of a millisecond, and now and then a frame that missed its refresh.
struct WallClock {
    explicit WallClock(int hertz) : period(1.0 / hertz), rng(static_cast<unsigned>(hertz)) {}
    double next() {
        double t = period + jitter(rng);
        if (miss(rng) == 0) t += period;
        return std::max(0.0, t);
    }
    double period;
    std::mt19937 rng;
    std::normal_distribution<double> jitter{0.0, 0.00025};
    std::uniform_int_distribution<int> miss{0, 499};
};

// Two minutes of the arcade flown by the pilot at wall-clock frame times, recorded.
std::string twoMinuteReplay(int hertz) {
    ArcadeRun run(4);
    ReplayRecorder rec(*run.engine, {GameConfig::version, true});
    rec.beginAt("Zintaro");
    run.engine->world().unloadScene();
    run.engine->openScene("Zintaro");
    enableAutopilot(*run.engine);
    WallClock wall(hertz);
    FrameClock clock;
    for (int f = 0; f < 120 * hertz; ++f) run.engine->frame(clock.next(wall.next()));
    return packReplay(rec.session());
}

void BM_TwoMinuteReplaySize(benchmark::State& state) {
    const int hertz = static_cast<int>(state.range(0));
    std::string bytes;
    for (auto _ : state) bytes = twoMinuteReplay(hertz);
    Replay r;
    std::string why;
    unpackReplay(bytes, GameConfig::version, r, why);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["frames"] = static_cast<double>(r.frameTimes.size());
    state.counters["events"] = static_cast<double>(r.events.size());
    state.counters["bodyBytes"] = static_cast<double>(encodeReplayBody(r).size());
}
BENCHMARK(BM_TwoMinuteReplaySize)->Arg(60)->Arg(90)->Arg(120)->Arg(144)->Iterations(1)->Unit(benchmark::kMillisecond);

// A game frame of a hovering arcade bird with a flap and a pointer move every half second, with the
// recorder attached (1) or not (0).
void BM_GameFrameRecorded(benchmark::State& state) {
    ArcadeRun run(1);
    run.hover();
    std::unique_ptr<ReplayRecorder> rec;
    if (state.range(0)) {
        rec = std::make_unique<ReplayRecorder>(*run.engine, ReplayRecorder::Options{GameConfig::version, false});
        rec->beginAt("Zintaro");
    }
    FrameClock clock;
    WallClock wall(60);
    int f = 0;
    for (auto _ : state) {
        Input& in = run.engine->input();
        if (f % 30 == 0) {
            in.pressKey(Key::Space);
            in.mouseMove({static_cast<float>(f % 1280), 400.f});
        } else if (f % 30 == 2) {
            in.releaseKey(Key::Space);
        }
        run.engine->frame(clock.next(wall.next()));
        run.bird->setPosition({run.bird->position().x, 2.f, 20.f});
        ++f;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The same frames in both, so both fly the same course.
BENCHMARK(BM_GameFrameRecorded)->Arg(0)->Arg(1)->Iterations(200000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// What the recorder itself costs a frame, on an engine with nothing in it (the same input as above):
// the difference of the two is the recorder's share of a game frame.
void BM_EmptyFrameRecorded(benchmark::State& state) {
    auto engine = test::quietEngine(1);
    std::unique_ptr<ReplayRecorder> rec;
    if (state.range(0)) {
        rec = std::make_unique<ReplayRecorder>(*engine, ReplayRecorder::Options{GameConfig::version, false});
        rec->beginAt("none");
    }
    FrameClock clock;
    WallClock wall(60);
    int f = 0;
    for (auto _ : state) {
        Input& in = engine->input();
        if (f % 30 == 0) {
            in.pressKey(Key::Space);
            in.mouseMove({static_cast<float>(f % 1280), 400.f});
        } else if (f % 30 == 2) {
            in.releaseKey(Key::Space);
        }
        engine->frame(clock.next(wall.next()));
        ++f;
    }
}
BENCHMARK(BM_EmptyFrameRecorded)->Arg(0)->Arg(1)->Iterations(1000000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

// Playing a two-minute replay headlessly, frames per CPU second.
void BM_ReplayHeadless(benchmark::State& state) {
    const std::string bytes = twoMinuteReplay(60);
    const GameDefinition game = vollaryGame();
    uint64_t frames = 0;
    for (auto _ : state) {
        const ReplayCheck c = checkReplay(bytes, game);
        frames += c.framesPlayed;
        benchmark::DoNotOptimize(c.score);
    }
    state.counters["framesPerCpuSecond"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayHeadless)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
