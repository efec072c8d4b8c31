// Storage-level cost of a ranking download and a score post with 100,000 players on the board, without
// HTTP. The end-to-end figures come from bench/ranking_load/run.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "server/seed_players.h"
#include "server/sqlite_ranking_storage.h"

namespace {

using namespace vollary::server;

constexpr int kPlayers = 100'000;

// One temporary database filled with kPlayers players. The random suffix keeps two processes
// running at once from sharing a directory.
struct Seeded {
    std::filesystem::path dir;
    std::unique_ptr<SqliteRankingStorage> storage;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    Seeded() {
        dir = std::filesystem::temp_directory_path() /
              ("vollary-bench-ranking-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        storage = std::make_unique<SqliteRankingStorage>(dir / "ranking.db");
        seedPlayers(*storage, 1, kPlayers, now);
    }
    ~Seeded() {
        // The storage goes first so that it no longer holds the file when the directory is
        // deleted. The error_code overload keeps a failed delete from throwing out of the
        // destructor.
        storage.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Filled once, on the first call; other threads calling meanwhile wait for it. Both benchmarks
// share it, so posted scores stay for whatever runs later.
Seeded& seeded() {
    static Seeded s;
    return s;
}

void BM_RankingDownload(benchmark::State& state) {
    auto& s = seeded();
    const Board board = static_cast<Board>(state.range(0));
    // Each thread gets its own fixed seed, so threads ask for different players yet a rerun draws
    // the same ones.
    std::mt19937 random(42 + state.thread_index());
    std::uniform_int_distribution<int> player(0, kPlayers - 1);
    s.storage->ranking(1, board, s.now, seedToken(0));  // builds the board's index
    for (auto _ : state) benchmark::DoNotOptimize(s.storage->ranking(1, board, s.now, seedToken(player(random))));
}
BENCHMARK(BM_RankingDownload)->Arg(0)->Arg(1)->Arg(2)->Threads(1)->Threads(2)->UseRealTime();

void BM_ScorePost(benchmark::State& state) {
    auto& s = seeded();
    std::mt19937 random(7 + state.thread_index());
    std::uniform_int_distribution<int> player(0, kPlayers - 1);
    std::uniform_int_distribution<int> points(0, 1'000'000);
    for (auto _ : state) {
        ScoreRecord r;
        // Token and name come from one index, so a player drawn twice posts as the same player.
        const int i = player(random);
        r.token = seedToken(i);
        r.name = "Seed " + std::to_string(i);
        r.points = points(random);
        r.os = "android";
        r.mode = "Arcade";
        r.at = s.now;
        s.storage->recordScore(r);
    }
}
BENCHMARK(BM_ScorePost)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
