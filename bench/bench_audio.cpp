// Mixer cost per device buffer, and how long the synthesised clips take to make.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"

namespace {

using namespace vollary;

// One 512-frame buffer (what the SDL device asks for) with N sources playing: music, chirps, crashes.
void BM_Mix512(benchmark::State& state) {
    World world;
    AudioSystem audio(world);
    // Attached before the first source exists, so no creation goes unseen. It is removed again at
    // the end because `audio` is destroyed before `world`, which would be left with a dangling
    // observer.
    world.addObserver(&audio);
    const char* clips[] = {kClipFlightMusic, kClipChirp1, kClipChirp2, kClipChirp3, kClipCrash};
    for (int i = 0; i < state.range(0); ++i) {
        auto& s = world.create("S").addComponent<AudioSource>();
        // With one source only the flight music plays; with 8, sources 5 to 7 repeat the first
        // three clips.
        s.clip = clips[i % 5];
        // Without looping, short clips would run out and later iterations would mix fewer sources.
        s.loop = true;
        // Each source gets its own pitch, 1.00 up to 1.31 for 32 sources.
        s.pitch = 1.f + 0.01f * static_cast<float>(i);
        s.volume = 0.3f;
        s.play();
    }
    // Two floats per frame, 1,024 in all.
    std::vector<float> out(512 * 2);
    audio.mix(out.data(), 512);  // makes the clips
    for (auto _ : state) {
        audio.mix(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are frames, not floats.
    state.SetItemsProcessed(state.iterations() * 512);
    world.removeObserver(&audio);
}
BENCHMARK(BM_Mix512)->Arg(1)->Arg(8)->Arg(32);

void BM_SynthChirp(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synthChirp(static_cast<int>(state.iterations() % 3)));
}
BENCHMARK(BM_SynthChirp);

void BM_SynthCrash(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synthCrash());
}
BENCHMARK(BM_SynthCrash);

void BM_SynthMenuMusic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synthMenuMusic());
}
// Three runs, whatever the library's minimum time.
BENCHMARK(BM_SynthMenuMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SynthFlightMusic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synthFlightMusic());
}
BENCHMARK(BM_SynthFlightMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
