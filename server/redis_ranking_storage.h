#pragma once
// Players and results in Redis, so that several ranking servers can serve the same boards. Nothing is
// kept in the process: every call goes to Redis, one node or a cluster.
//
// Per board window (hash-tagged into one slot): a sorted set of players by best points, a sorted set of
// the distinct points and a hash counting the players on each; one Lua script keeps the three in step
// on every ranked result, and a player's dense position is the rank of its points among the distinct
// ones. Day and week windows expire a day after they end. Per game (one slot): token to player number,
// nicknames and platforms, result counters and a stream of recent results.
#include <functional>
#include <memory>
#include <string>

#include "server/ranking_storage.h"
#include "server/redis_client.h"

namespace vollary::server {

struct RedisStorageOptions {
    RedisOptions redis;
    std::string prefix = "vollary";  // keys start with it, so other data can share the store
    // Results kept in each game's result stream (approximately); the counters count every result.
    long long resultStreamLength = 1'000'000;
    std::function<void(const std::string&)> log;  // warnings; default stderr
};

class RedisRankingStorage final : public RankingStorage {
public:
    // Does not need Redis to be up: calls fail with StorageUnavailable until it is. Warns when the
    // store it reaches runs without an append-only file.
    explicit RedisRankingStorage(RedisStorageOptions options);
    ~RedisRankingStorage() override;
    RedisRankingStorage(const RedisRankingStorage&) = delete;
    RedisRankingStorage& operator=(const RedisRankingStorage&) = delete;

    void setName(int game, const std::string& token, const std::string& name) override;
    void recordScore(const ScoreRecord& record) override;
    // Pipelined; on Redis a failure part way keeps the records already written (each is a best-of, so
    // writing the batch again is harmless).
    void recordScores(const std::vector<ScoreRecord>& records) override;
    RankingView ranking(int game, Board board, std::chrono::system_clock::time_point at, const std::string& token,
                        RankingShape shape = {}) override;
    ResultCounts resultCounts(int game) override;
    std::optional<std::string> nameOf(int game, const std::string& token) override;
    // Every node answers a ping.
    void checkHealth() override;

    // The three keys of a board window, in the order players, points, counts.
    std::vector<std::string> windowKeys(int game, Board board, std::chrono::system_clock::time_point at) const;
    RedisClient& client();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vollary::server
