// What the window costs against a bare SDL2 + OpenGL program (bench/anchors/bare_gl_loop.cpp) run side
// by side in the same run, so the machine's load weighs on both alike:
// - start to first frame: the game's start menu against a program that clears and swaps, timed from
//   the process's start to the line each prints at its first swap; the game with a fresh data dir
//   (cold) and with the one its previous start left (warm: shader programs cached);
// - CPU per frame (every thread: a software renderer rasterizes on several): the start menu against
//   the clear-and-swap loop, and a flight (Zintaro with the autopilot) against the bare loop of 52
//   lit boxes with sky and fog. Each program runs twice, short and long, and the difference is
//   divided by the frames between, so the start-up cost drops out. Once with the software rasterizer
//   on every core, once on one thread (its CPU time then counts drawing alone, not threads waiting).
// Goals: first frame <= 1.2x, menu <= 1.5x, flight <= 1.3x. Without a display the program runs itself
// again under xvfb-run with Mesa's software renderer.
#include <benchmark/benchmark.h>

#include "bench/under_xvfb.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRepeats = 7;

struct Run {
    double firstFrameMs = -1;  // from the fork to the first-frame line
    double cpuSeconds = 0;     // user + system of the whole process
    int status = -1;
};

// Starts `args`, times the line it prints at its first swap, waits for it to end.
Run run(const std::vector<std::string>& args) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return {};
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 2);
        close(pipeFd[0]);
        close(pipeFd[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    Run r;
    std::string seen;
    char buf[512];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) {
        seen.append(buf, static_cast<size_t>(n));
        if (r.firstFrameMs < 0 && seen.find("first frame drawn") != std::string::npos)
            r.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    close(pipeFd[0]);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    r.cpuSeconds = secs(use.ru_utime) + secs(use.ru_stime);
    if (r.status != 0) std::fprintf(stderr, "bench_window: %s ended with %d:\n%s\n", args[0].c_str(), status, seen.c_str());
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double load() {
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1;
}

fs::path scratch() {
    static const fs::path p = [] {
        fs::path d = fs::temp_directory_path() / ("vollary-bench-window-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return p;
}

std::vector<std::string> game(const std::string& scene, int frames, const fs::path& data) {
    std::vector<std::string> a = {VOLLARY_GAME_BINARY, "--scene", scene, "--seed", "1", "--frames",
                                  std::to_string(frames), "--dt", "0.0166667", "--data-dir", data.string()};
    if (scene != "StartMenu") a.push_back("--autopilot");
    return a;
}

std::vector<std::string> bare(const char* mode, int frames) {
    return {VOLLARY_BARE_BINARY, mode, "--frames", std::to_string(frames)};
}

void FirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> bareMs, coldMs, warmMs;
        const double load0 = load();
        for (int i = 0; i < kRepeats; ++i) {
            const fs::path data = scratch() / ("first-" + std::to_string(i));
            fs::remove_all(data);
            bareMs.push_back(run(bare("clear", 1)).firstFrameMs);
            coldMs.push_back(run(game("StartMenu", 1, data)).firstFrameMs);
            warmMs.push_back(run(game("StartMenu", 1, data)).firstFrameMs);
        }
        const double b = median(bareMs), c = median(coldMs), w = median(warmMs);
        state.counters["bare_ms"] = b;
        state.counters["cold_ms"] = c;
        state.counters["warm_ms"] = w;
        state.counters["warm_ratio"] = w / b;
        std::printf("first frame (median of %d): bare %.0f ms, game cold %.0f ms (%.2fx), warm %.0f ms (%.2fx; goal "
                    "<= 1.2x); load %.1f..%.1f\n",
                    kRepeats, b, c, c / b, w, w / b, load0, load());
    }
}
BENCHMARK(FirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU seconds per frame of `make(frames)`: the long run less the short one, over the frames between.
template <class Make>
double cpuPerFrame(Make make, int shortFrames, int longFrames) {
    const Run a = make(shortFrames);
    const Run b = make(longFrames);
    return (b.cpuSeconds - a.cpuSeconds) / static_cast<double>(longFrames - shortFrames);
}

// `oneThread`: Mesa's software rasterizer on one thread for both programs, so the CPU time counts its
// drawing and not its threads waking and waiting, which swings with the machine's load.
void CpuPerFrame(benchmark::State& state, const char* scene, const char* mode, double goal, bool oneThread) {
    if (oneThread) setenv("LP_NUM_THREADS", "1", 1);
    for (auto _ : state) {
        const fs::path data = scratch() / scene;
        run(game(scene, 1, data));  // caches the shader programs, as any start after the first finds them
        std::vector<double> gameMs, bareMs;
        const double load0 = load();
        for (int i = 0; i < 3; ++i) {
            bareMs.push_back(1000 * cpuPerFrame([&](int f) { return run(bare(mode, f)); }, 60, 420));
            gameMs.push_back(1000 * cpuPerFrame([&](int f) { return run(game(scene, f, data)); }, 60, 420));
        }
        const double g = median(gameMs), b = median(bareMs);
        state.counters["game_cpu_ms"] = g;
        state.counters["bare_cpu_ms"] = b;
        state.counters["ratio"] = g / b;
        std::printf("CPU per frame (median of 3, %s): %s %.2f ms, bare %s loop %.2f ms, ratio %.2f (goal <= %.1f); "
                    "load %.1f..%.1f\n",
                    oneThread ? "rasterizer on one thread" : "rasterizer on every core", scene, g, mode, b, g / b, goal,
                    load0, load());
    }
    if (oneThread) unsetenv("LP_NUM_THREADS");
}
BENCHMARK_CAPTURE(CpuPerFrame, Menu, "StartMenu", "clear", 1.5, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CpuPerFrame, Flight, "Zintaro", "boxes", 1.3, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CpuPerFrame, MenuOneThread, "StartMenu", "clear", 1.5, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CpuPerFrame, FlightOneThread, "Zintaro", "boxes", 1.3, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = vollary::bench::runAgainUnderXvfb(argc, argv, "bench_window")) return rc;
    // The game's terminal line at its first swap; its sound device stays silent.
    setenv("VOLLARY_STARTUP_TIME", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    return 0;
}
