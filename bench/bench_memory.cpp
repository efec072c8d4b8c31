// What a streamed segment costs in memory, and the resident size of a long arcade run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>

#include "arcade_run.h"

using namespace vollary;
using vollary::bench::ArcadeRun;
using vollary::bench::kDt;

namespace {

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
double statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
    return 0;
}

// The arcade scene with a bird that never crashes.
struct Hover : ArcadeRun {
    Hover() : ArcadeRun(1) { hover(); }
};

// Heap bytes and scene objects one more streamed segment adds, measured over 5,000 of them.
void BM_SegmentBytes(benchmark::State& state) {
    double bytes = 0, objects = 0;
    for (auto _ : state) {
        Hover a;
        a.h->velocity = 600.f;  // ten units a frame: one segment per frame
        for (int i = 0; i < 100; ++i) a.engine->frame(kDt);
        const size_t segments0 = a.h->segments().size();
        const size_t objects0 = a.engine->world().objectCount();
        const size_t heap0 = heapInUse();
        while (a.h->segments().size() < segments0 + 5000) a.engine->frame(kDt);
        const double n = static_cast<double>(a.h->segments().size() - segments0);
        bytes = static_cast<double>(heapInUse() - heap0) / n;
        objects = static_cast<double>(a.engine->world().objectCount() - objects0) / n;
    }
    state.counters["bytesPerSegment"] = bytes;
    state.counters["objectsPerSegment"] = objects;
    // An hour of flight holds some 31,000 segments, all kept: 6 KB each keeps it well under 250 MB.
    if (bytes > 6000.0) state.SkipWithError("a streamed segment costs more than 6 KB");
}
BENCHMARK(BM_SegmentBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// One hour of arcade flight at 60 frames a second (216,000 frames): the resident size at its end.
// Run it on its own (--benchmark_filter=OneHour) so that no other benchmark adds to the peak.
void BM_OneHourResident(benchmark::State& state) {
    double segments = 0;
    for (auto _ : state) {
        Hover a;
        for (int i = 0; i < 216000; ++i) a.engine->frame(kDt);
        segments = static_cast<double>(a.h->segments().size());
        state.counters["residentMB"] = statusKb("VmRSS") / 1024.0;
        state.counters["peakResidentMB"] = statusKb("VmHWM") / 1024.0;
    }
    state.counters["segments"] = segments;
}
BENCHMARK(BM_OneHourResident)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
