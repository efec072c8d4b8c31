#pragma once
// Players and results in one SQLite file in WAL mode, with a log of posts beside it. A post is
// answered once it is in that log and in the in-memory image downloads read (every player, and each
// board window in use in its order); one writer thread keeps the logged writes in the tables behind,
// committing whatever has arrived in one transaction, and a start keeps what the log holds beyond
// them. Checkpoints run on a thread of their own, and the writer empties the -wal file past a bound.
// The image is built at opening (a new window's on first use), so this process must be the only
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
    // The post log's two files take turns past this size, once the other one's posts are all kept.
    std::int64_t postLogTurnBytes = 16 * 1024 * 1024;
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

    // Keeps every logged write in the tables, then copies the whole -wal file back and empties it,
    // holding the tables' writer meanwhile: after a bulk import, so that serving does not start with
    // the -wal file far past its bound.
    void emptyLog();

    ResultCounts resultCounts(int game) override;
    std::optional<std::string> nameOf(int game, const std::string& token) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vollary::server
