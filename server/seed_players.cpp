/*
 * Turns a count and a random seed into score records and passes them to the storage in batches, so
 * memory here stays bounded whatever the count.
 */
#include "server/seed_players.h"

#include <cstdio>
#include <random>
#include <vector>

namespace vollary::server {

std::string seedToken(std::int64_t index) {
    // Six digits are a minimum, not a limit: 7 becomes seed-000007 and 1234567 becomes
    // seed-1234567.
    char buf[32];
    std::snprintf(buf, sizeof buf, "seed-%06lld", static_cast<long long>(index));
    return buf;
}

void seedPlayers(RankingStorage& storage, int game, std::int64_t count, std::chrono::system_clock::time_point at,
                 std::uint64_t randomSeed) {
    static constexpr const char* kOs[] = {"android", "ios", "linux", "windows", "webGLplayer"};
    std::mt19937_64 random(randomSeed);
    std::uniform_int_distribution<std::int64_t> points(0, 1'000'000);
    constexpr std::int64_t kBatch = 10'000;
    std::vector<ScoreRecord> batch;
    batch.reserve(kBatch);
    for (std::int64_t i = 0; i < count; ++i) {
        ScoreRecord r;
        r.game = game;
        r.token = seedToken(i);
        r.name = "Seed " + std::to_string(i);
        r.points = points(random);
        r.os = kOs[i % 5];
        r.mode = "Arcade";
        r.at = at;
        batch.push_back(std::move(r));
        // The second condition sends the short last batch: a count of 25,000 makes calls of
        // 10,000, 10,000 and 5,000.
        if (static_cast<std::int64_t>(batch.size()) == kBatch || i + 1 == count) {
            storage.recordScores(batch);
            batch.clear();
        }
    }
}

}  // namespace vollary::server
