// Per-frame cost of the stored settings: the options screen writes its values on every GUI pass,
// so a frame in which nothing changed must not touch the database at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/platform/log.h"
#include "engine/settings/stored_settings.h"

namespace {

namespace fs = std::filesystem;

// A fresh store per benchmark, with its starting values already committed, so the benchmarks count
// only what their own frames write.
struct ScratchFile {
    ScratchFile() {
        dir = fs::temp_directory_path() / ("vollary-bench-settings-" + std::to_string(::getpid()));
        // A process that died earlier may have had the same id and left its directory behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.setEcho(true);
        store = vollary::StoredSettings::open(dir / "settings.db", log);
        store->setInt("SoundsOn", 1);
        store->setInt("CheepOn", 1);
        store->setInt("PitchOn", 1);
        store->setString("nick", "Mara");
        store->setInt("Overall runs", 0);
        store->commit();
    }
    ~ScratchFile() {
        // Closes the store before its directory is deleted.
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    // Declared before store, which is opened with it, so it is destroyed later.
    vollary::Log log;
    std::unique_ptr<vollary::StoredSettings> store;
};

// Turns two snapshots into work per frame: 1,000 transactions over 1,000 iterations give 1. Call
// it after the loop, when the iteration count is final.
void reportDatabaseWork(benchmark::State& state, const vollary::StoredSettings::Stats& before,
                        const vollary::StoredSettings::Stats& after) {
    double tx = static_cast<double>(after.transactions - before.transactions);
    double rows = static_cast<double>(after.rowsWritten - before.rowsWritten);
    state.counters["tx_per_frame"] = benchmark::Counter(tx / static_cast<double>(state.iterations()));
    state.counters["rows_per_frame"] = benchmark::Counter(rows / static_cast<double>(state.iterations()));
}

// Three unchanged writes and one change, then the end-of-frame commit: one transaction.
void BM_FrameOneChange(benchmark::State& state) {
    ScratchFile f;
    auto& s = *f.store;
    int runs = 0;
    auto before = s.stats();
    for (auto _ : state) {
        s.setInt("SoundsOn", 1);
        s.setInt("CheepOn", 1);
        s.setString("nick", "Mara");
        // Stored as 0 by the setup, so the first frame writes 1 and every frame has a real change
        // to commit.
        s.setInt("Overall runs", ++runs);
        s.commit();
    }
    auto after = s.stats();
    reportDatabaseWork(state, before, after);
    // The counts must match exactly: fewer means a change was not written in its own frame, more
    // means extra transactions reached the database.
    if (after.transactions - before.transactions != static_cast<uint64_t>(state.iterations())) {
        state.SkipWithError("expected one transaction per frame");
    }
}
BENCHMARK(BM_FrameOneChange);

// Four unchanged writes and the commit: no database work at all.
void BM_FrameNoChange(benchmark::State& state) {
    ScratchFile f;
    auto& s = *f.store;
    // Taken after the setup commit. The loop repeats the values stored there, so even the first
    // frame changes nothing.
    auto before = s.stats();
    for (auto _ : state) {
        s.setInt("SoundsOn", 1);
        s.setInt("CheepOn", 1);
        s.setInt("PitchOn", 1);
        s.setString("nick", "Mara");
        s.commit();
    }
    auto after = s.stats();
    reportDatabaseWork(state, before, after);
    if (after.transactions != before.transactions || after.rowsWritten != before.rowsWritten) {
        state.SkipWithError("an unchanged frame touched the database");
    }
}
BENCHMARK(BM_FrameNoChange);

// Reads come from memory.
void BM_ReadFourSettings(benchmark::State& state) {
    ScratchFile f;
    auto& s = *f.store;
    for (auto _ : state) {
        // The setup stored all four keys, so the fallbacks go unused and sum is 3. DoNotOptimize
        // keeps the reads from being dropped.
        int sum = s.getInt("SoundsOn", 1) + s.getInt("CheepOn", 1) + s.getInt("PitchOn", 1);
        benchmark::DoNotOptimize(sum);
        std::string nick = s.getString("nick", "Player");
        benchmark::DoNotOptimize(nick);
    }
}
BENCHMARK(BM_ReadFourSettings);

}  // namespace

BENCHMARK_MAIN();
