#pragma once
// Fills a board with made-up players for load tests: tokens "seed-000000" upwards, names "Seed N",
// Arcade results with points spread over 0..1,000,000, all at one moment.
#include <chrono>
#include <cstdint>
#include <string>

#include "server/ranking_storage.h"

namespace vollary::server {

std::string seedToken(std::int64_t index);
void seedPlayers(RankingStorage& storage, int game, std::int64_t count, std::chrono::system_clock::time_point at,
                 std::uint64_t randomSeed = 1);

}  // namespace vollary::server
