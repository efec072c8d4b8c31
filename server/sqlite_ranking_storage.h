#pragma once
// Players and results in one SQLite file in WAL mode. Readers use connections of their own from a
// small pool; writes are queued to one writer thread that commits whatever has arrived in one
// transaction; checkpoints run on a thread of their own, and the writer empties the log past a bound.
// Positions come from an in-memory index of the distinct points of each board in use, built at opening
// (a new window's on first use) and kept in step with every commit, so this process must be the only
// writer of the file.
#include <filesystem>
#include <memory>

#include "server/ranking_storage.h"

namespace vollary::server {

struct SqliteStorageOptions {
    // Past this the log (the -wal file) is copied back and emptied even while readers keep coming.
    std::int64_t walLimitBytes = 24 * 1024 * 1024;
    // For a new file. A post rewrites about ten pages scattered over the file (its player, its result,
    // three boards each in two orders), and every commit writes whole pages to the log, so small pages
    // keep the log traffic, its checkpoints and its syncs small: 1 KiB pages write about a third as
    // many bytes per post as the usual 4 KiB and serve downloads as fast.
    int pageSize = 1024;
};

class SqliteRankingStorage final : public RankingStorage {
public:
    // Opens or creates the file (not its directory). A file that exists is checked first: quickly for
    // damage, then for this server's schema version and columns. Throws StorageError naming the file
    // when it cannot be opened, written or trusted.
    explicit SqliteRankingStorage(const std::filesystem::path& file, SqliteStorageOptions options = {});
    ~SqliteRankingStorage() override;
    SqliteRankingStorage(const SqliteRankingStorage&) = delete;
    SqliteRankingStorage& operator=(const SqliteRankingStorage&) = delete;

    void setName(int game, const std::string& token, const std::string& name) override;
    void recordScore(const ScoreRecord& record) override;
    void recordScores(const std::vector<ScoreRecord>& records) override;
    bool writesInBackground() const override { return true; }
    void recordScoreInBackground(const ScoreRecord& record, WriteDone done) override;
    RankingView ranking(int game, Board board, std::chrono::system_clock::time_point at, const std::string& token,
                        RankingShape shape = {}) override;
    void checkHealth() override;

    // Copies the whole log back and empties it now, holding writes meanwhile: after a bulk import, so
    // that serving does not start with the log far past its bound.
    void emptyLog();

    ResultCounts resultCounts(int game) override;
    std::optional<std::string> nameOf(int game, const std::string& token) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vollary::server
