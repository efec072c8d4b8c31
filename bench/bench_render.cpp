// Frame time of a flight-like scene in a real window: a level of N segments (a few boxes each)
// along +x, the camera at the head, a sky, fog, a sun and some particles. Segments are never
// removed during a run, so the cost of a frame must not grow with N: 10,000 segments should cost
// at most 1.5x of 10. Without a display the program runs itself again under xvfb-run with Mesa's
// software renderer at 1280x720.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/under_xvfb.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/window_app.h"
#include "engine/runtime/engine.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

// AddressSanitizer calls this hook at start-up if it is linked in. Turning leak detection off
// keeps a leak report from making the program exit with a failure.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr float kSegmentWidth = 12.f;
// Median frame time by segment count, written by frameTime and read by ratio. A run that could not
// open its window leaves no entry.
std::map<int, double> gMedianMs;

// Each segment is a parent with four boxes, so 10,000 segments make 50,000 objects, 40,000 of them
// drawn. One box mesh serves them all.
void buildLevel(World& world, int segments) {
    auto box = Mesh::box();
    Material ground("Ground", {0.45f, 0.7f, 0.4f, 1});
    Material tube("Tube", {0.3f, 0.75f, 0.45f, 1});
    Material stone("Stone", {0.75f, 0.72f, 0.68f, 1});
    for (int i = 0; i < segments; ++i) {
        auto& seg = world.create("Segment");
        seg.setPosition({static_cast<float>(i) * kSegmentWidth, 0, 0});
        auto add = [&](const char* name, glm::vec3 at, glm::vec3 scale, const Material& m) {
            auto& o = world.create(name, &seg);
            o.setLocalPosition(at);
            o.setLocalScale(scale);
            o.addComponent<MeshRenderer>(box, m);
        };
        // Centred at half the width, the floor spans local x 0 to 12 and meets the next segment
        // without a gap; its top lies at y = 0.
        add("Floor", {kSegmentWidth * 0.5f, -0.5f, 0}, {kSegmentWidth, 1, 6}, ground);
        add("TubeLow", {6, 1.5f, 0}, {1.6f, 3, 1.6f}, tube);
        // Reaches from y = 7 to 12 and the low tube from 0 to 3, so the bird at y = 4 flies
        // through the opening between.
        add("TubeHigh", {6, 9.5f, 0}, {1.6f, 5, 1.6f}, tube);
        add("Rock", {2, 0.4f, 1.5f}, {1, 0.8f, 1}, stone);
    }
}

void frameTime(benchmark::State& state) {
    const int segments = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Engine::Options eo = test::quietOptions();
        Engine engine(std::move(eo));
        World& world = engine.world();
        buildLevel(world, segments);
        // The far end of the last segment: x = 120 for 10 segments, 120,000 for 10,000. Camera and
        // bird are placed relative to it, so both sizes show the same surroundings.
        const float head = static_cast<float>(segments) * kSegmentWidth;
        auto& cam = world.create("Main Camera");
        cam.setPosition({head - 4, 2.5f, -10});
        cam.addComponent<Camera>();
        auto& env = world.create("Environment").addComponent<Environment>();
        env.fogStart = 40;
        env.fogEnd = 160;
        auto& sun = world.create("Sun");
        sun.setEulerAngles({45, -30, 0});
        sun.addComponent<Light>(LightType::Directional);
        auto& bird = world.create("Bird");
        bird.setPosition({head - 8, 4, 0});
        bird.addComponent<MeshRenderer>(Mesh::sphere(0.5f), Material("Bird", {1, 0.8f, 0.2f, 1}));
        // The lamp and the sparks are children of the bird, so moving the bird moves them too.
        auto& lamp = world.create("Lamp", &bird);
        lamp.addComponent<Light>(LightType::Point, Colour(1, 0.9f, 0.7f, 1), 1.f, 8.f);
        world.create("Sparks", &bird).addComponent<ParticleSystem>();

        std::vector<double> ms;
        auto last = std::chrono::steady_clock::now();
        WindowOptions w;
        w.frames = 140;
        // With vsync on, the intervals would settle at the display's refresh period and hide the
        // cost of drawing.
        w.vsync = false;
        w.beforeFrame = [&](Engine& e, uint64_t frame) {
            const auto now = std::chrono::steady_clock::now();
            // Time between two callbacks, a whole frame. The first 20 or so are dropped, as they
            // include opening the window and warming up.
            if (frame > 20) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            // The bird and the camera move on, as in flight.
            SceneObject* b = e.world().find("Bird");
            // These lookups and moves come after the timestamp, so their cost falls in the next
            // interval.
            SceneObject* c = e.world().find("Main Camera");
            b->setPosition(b->position() + glm::vec3(0.05f, 0, 0));
            c->setPosition(c->position() + glm::vec3(0.05f, 0, 0));
        };
        const int rc = runWindowed(engine, w);
        if (rc != 0) {
            state.SkipWithError("no window could be opened");
            return;
        }
        std::sort(ms.begin(), ms.end());
        // Zero when nothing was sampled, which ratio tests for before dividing.
        const double median = ms.empty() ? 0 : ms[ms.size() / 2];
        gMedianMs[segments] = median;
        // The benchmark's own time also covers building the level and opening the window; this
        // counter holds the frame cost alone.
        state.counters["median_ms"] = median;
        state.counters["segments"] = segments;
    }
}
BENCHMARK(frameTime)->Arg(10)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Depends on both frameTime runs having gone first, which the order of registration gives. If a
// filter or a failure leaves one out, it reports nothing. Checking count first keeps operator[]
// from inserting empty entries.
void ratio(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gMedianMs.size());
    if (gMedianMs.count(10) && gMedianMs.count(10000) && gMedianMs[10] > 0) {
        state.counters["ratio_10000_to_10"] = gMedianMs[10000] / gMedianMs[10];
        std::printf("median frame: 10 segments %.2f ms, 10000 segments %.2f ms, ratio %.2f (goal <= 1.5)\n",
                    gMedianMs[10], gMedianMs[10000], gMedianMs[10000] / gMedianMs[10]);
    }
}
BENCHMARK(ratio)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Must come before Initialize, which strips the flags it knows from argv; a second run still
    // needs them. A non-zero result ends the program here.
    if (const int rc = vollary::bench::runAgainUnderXvfb(argc, argv, "bench_render")) return rc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
