// Cost of one engine frame with nothing to do, and with 100 idle objects.
#include <benchmark/benchmark.h>

#include "engine/runtime/engine.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {

struct Ticker : Component {
    int n = 0;
    void onFrame() override { ++n; }
    VOLLARY_COMPONENT(Ticker, n)
};

using vollary::test::quietOptions;

void BM_EmptyFrame(benchmark::State& state) {
    Engine engine(quietOptions());
    for (auto _ : state) engine.frame(1.0 / 60.0);
}
BENCHMARK(BM_EmptyFrame);

// 100 objects, each with a component whose per-frame step does almost nothing.
void BM_Frame100IdleObjects(benchmark::State& state) {
    Engine engine(quietOptions());
    for (int i = 0; i < 100; ++i) engine.world().create("Idle" + std::to_string(i)).addComponent<Ticker>();
    for (auto _ : state) engine.frame(1.0 / 60.0);
}
BENCHMARK(BM_Frame100IdleObjects);

// 10,000 objects with components that never override a per-frame hook: they must cost nothing.
void BM_Frame10000InertObjects(benchmark::State& state) {
    struct Inert : Component {
        VOLLARY_COMPONENT(Inert)
    };
    Engine engine(quietOptions());
    for (int i = 0; i < 10000; ++i) engine.world().create("Inert").addComponent<Inert>();
    engine.frame(1.0 / 60.0);
    for (auto _ : state) engine.frame(1.0 / 60.0);
}
BENCHMARK(BM_Frame10000InertObjects);

}  // namespace

BENCHMARK_MAIN();
