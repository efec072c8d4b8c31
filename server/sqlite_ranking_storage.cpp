#include "server/sqlite_ranking_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "server/distinct_points_index.h"
#include "server/sqlite_handles.h"
#include "server/sqlite_schema.h"
#include "server/writer_first_lock.h"

namespace vollary::server {
namespace {

using sqlite::Connection;
using sqlite::Query;
using sqlite::ReadTransaction;
using sqlite::Transaction;

constexpr const char* kInsertPlayer =
    "INSERT INTO players(game, token, name, os, created) VALUES(?1, ?2, COALESCE(?3, ''), COALESCE(?4, 'undefined'), "
    "?5)";
constexpr const char* kUpdatePlayer = "UPDATE players SET name = ?2, os = ?3 WHERE id = ?1";
constexpr const char* kInsertResult =
    "INSERT INTO results(player, points, mode, dead, stage, os, ranked, at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kBestOf =
    "SELECT points FROM best WHERE game = ?1 AND board = ?2 AND period = ?3 AND player = ?4";
constexpr const char* kSetBest =
    "INSERT INTO best(game, board, period, player, points) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(game, board, period, player) DO UPDATE SET points = excluded.points";
constexpr const char* kFindPlayer = "SELECT id, name, os FROM players WHERE game = ?1 AND token = ?2";
constexpr const char* kTop =
    "SELECT b.player, b.points, p.name, p.os FROM best b JOIN players p ON p.id = b.player "
    "WHERE b.game = ?1 AND b.board = ?2 AND b.period = ?3 ORDER BY b.points DESC, b.player LIMIT ?4";
// The rows just above and below a player, in the board's order (points down, then player id up).
constexpr const char* kAboveTied =
    "SELECT b.player, b.points, p.name, p.os FROM best b JOIN players p ON p.id = b.player "
    "WHERE b.game = ?1 AND b.board = ?2 AND b.period = ?3 AND b.points = ?4 AND b.player < ?5 "
    "ORDER BY b.player DESC LIMIT ?6";
constexpr const char* kAboveHigher =
    "SELECT b.player, b.points, p.name, p.os FROM best b JOIN players p ON p.id = b.player "
    "WHERE b.game = ?1 AND b.board = ?2 AND b.period = ?3 AND b.points > ?4 "
    "ORDER BY b.points, b.player DESC LIMIT ?5";
constexpr const char* kBelowTied =
    "SELECT b.player, b.points, p.name, p.os FROM best b JOIN players p ON p.id = b.player "
    "WHERE b.game = ?1 AND b.board = ?2 AND b.period = ?3 AND b.points = ?4 AND b.player > ?5 "
    "ORDER BY b.player LIMIT ?6";
constexpr const char* kBelowLower =
    "SELECT b.player, b.points, p.name, p.os FROM best b JOIN players p ON p.id = b.player "
    "WHERE b.game = ?1 AND b.board = ?2 AND b.period = ?3 AND b.points < ?4 "
    "ORDER BY b.points DESC, b.player LIMIT ?5";
constexpr const char* kDistinctPoints =
    "SELECT points, COUNT(*) FROM best WHERE game = ?1 AND board = ?2 AND period = ?3 GROUP BY points";
constexpr const char* kResultCounts =
    "SELECT COUNT(*), COALESCE(SUM(r.ranked), 0) FROM results r JOIN players p ON p.id = r.player WHERE p.game = ?1";

std::int64_t unixSeconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

struct BestChange {
    BoardKey key;
    std::optional<std::int64_t> before;
    std::int64_t after;
};

struct Candidate {
    std::int64_t player;
    std::int64_t points;
    std::string name;
    std::string os;
};

// One write waiting for the writer thread: it runs inside the batch's transaction and reports the best
// points it changed; `done` hears how it ended once the batch is committed.
struct WriteJob {
    std::function<void(std::vector<BestChange>&)> write;
    std::function<void(std::exception_ptr)> done;
};

constexpr int kCheckpointPages = 1000;
constexpr std::size_t kMaxIdleReaders = 64;

}  // namespace

struct SqliteRankingStorage::Impl {
    std::string file;
    WriterFirstLock rw;
    std::unique_ptr<Connection> writer;

    std::mutex poolMutex;
    std::vector<std::unique_ptr<Connection>> idle;

    std::mutex cacheMutex;
    DistinctPointsIndex boards;

    // Writes are queued and committed by one thread in batches: whatever arrived while the previous
    // batch was committing goes into the next transaction, so one commit serves many posts.
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::vector<std::unique_ptr<WriteJob>> queue;
    bool stopping = false;
    std::thread writerThread;

    void enqueue(std::function<void(std::vector<BestChange>&)> write, std::function<void(std::exception_ptr)> done) {
        auto job = std::make_unique<WriteJob>(WriteJob{std::move(write), std::move(done)});
        {
            std::lock_guard lock(queueMutex);
            queue.push_back(std::move(job));
        }
        queueReady.notify_one();
    }

    void submit(std::function<void(std::vector<BestChange>&)> write) {
        std::promise<void> finished;
        auto result = finished.get_future();
        enqueue(std::move(write), [&finished](std::exception_ptr failure) {
            if (failure) finished.set_exception(failure);
            else finished.set_value();
        });
        result.get();  // rethrows the job's failure
    }

    void writerLoop() {
        for (;;) {
            std::vector<std::unique_ptr<WriteJob>> jobs;
            {
                std::unique_lock lock(queueMutex);
                queueReady.wait(lock, [this] { return stopping || (!queue.empty() && !writerHeld); });
                if (queue.empty()) return;  // stopping, nothing left
                jobs.swap(queue);
                writerBusy = true;
            }
            commitBatch(jobs);
            {
                std::lock_guard lock(queueMutex);
                writerBusy = false;
            }
            writerIdle.notify_all();
        }
    }

    void commitBatch(const std::vector<std::unique_ptr<WriteJob>>& jobs) {
        std::vector<std::exception_ptr> failures(jobs.size());
        std::vector<BestChange> changes;
        try {
            Transaction tx(*writer);
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                // A savepoint per job, so one bad write does not undo the others.
                writer->exec("SAVEPOINT job");
                const std::size_t mark = changes.size();
                try {
                    jobs[i]->write(changes);
                    writer->exec("RELEASE job");
                } catch (...) {
                    failures[i] = std::current_exception();
                    changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(mark), changes.end());
                    writer->exec("ROLLBACK TO job; RELEASE job");
                }
            }
            // Readers see only committed data, so they are held off just while the commit and the
            // in-memory indexes change together.
            std::unique_lock lock(rw);
            tx.commit();
            try {
                applyChanges(changes);
            } catch (...) {
                // The file holds the truth; indexes that missed a change are rebuilt from it.
                std::lock_guard cacheLock(cacheMutex);
                boards.clear();
            }
        } catch (...) {
            for (auto& f : failures)
                if (!f) f = std::current_exception();
        }
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            try {
                jobs[i]->done(failures[i]);
            } catch (...) {
                // A caller's own failure must not stop the writer.
            }
        }
        buildMissingBoards(changes);
    }

    // Boards written to but not held (a new day or week, or a bulk import after opening) are built here,
    // between batches, from the writer's own view of the file: no commit can come between the reading
    // and the holding, and no download waits behind the build.
    void buildMissingBoards(const std::vector<BestChange>& changes) {
        std::vector<BoardKey> missing;
        {
            std::lock_guard lock(cacheMutex);
            for (const auto& c : changes)
                if (!boards.find(c.key) && std::find(missing.begin(), missing.end(), c.key) == missing.end())
                    missing.push_back(c.key);
        }
        for (const auto& key : missing) {
            try {
                DistinctPoints points = readBoard(*writer, key);
                std::lock_guard lock(cacheMutex);
                if (!boards.find(key)) boards.hold(key, std::move(points));
            } catch (const StorageError&) {
                // A download builds it from the file instead.
            }
        }
    }

    static DistinctPoints readBoard(Connection& conn, const BoardKey& key) {
        DistinctPoints points;
        Query q(conn, kDistinctPoints);
        q.bind(1, key.game).bind(2, key.board).bind(3, key.period);
        while (q.step()) points.insert({q.integer(0), q.integer(1)});
        return points;
    }

    // Checkpoints run on a thread and connection of their own, so copying the log back into the file
    // and its fsync never hold up a commit.
    std::mutex checkpointMutex;
    std::condition_variable checkpointWanted;
    bool checkpointDue = false;
    bool checkpointStopping = false;
    std::thread checkpointThread;

    // Passive checkpoints never wait, so under a steady stream of readers and writers the log is never
    // wholly copied back and grows without end. Past its bound the checkpoint thread holds the writer
    // between two batches, copies back what the passive checkpoints left, waits for the readers of
    // older snapshots and empties the file.
    std::atomic<int> walPages{0};  // frames in the log after the last commit, from the commit hook
    int walLimitPages = 0;
    bool writerHeld = false;  // under queueMutex: no batch starts while the log is emptied
    bool writerBusy = false;  // under queueMutex: a batch is being committed
    std::condition_variable writerIdle;
    // One checkpoint at a time: a second one would only be refused as busy, and the writer is held by one.
    std::mutex checkpointRunning;

    void truncateLog(Connection& conn) {
        // No copying first without the writer held: on a big file that copy is slower than the posts
        // coming in, and the log would grow far past its bound meanwhile.
        {
            std::unique_lock lock(queueMutex);
            writerHeld = true;
            writerIdle.wait(lock, [this] { return !writerBusy || stopping; });
        }
        if (sqlite3_wal_checkpoint_v2(conn.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
            SQLITE_OK)
            walPages = 0;
        {
            std::lock_guard lock(queueMutex);
            writerHeld = false;
        }
        queueReady.notify_all();
    }

    static int onWalCommit(void* self, sqlite3*, const char*, int pages) {
        auto* impl = static_cast<Impl*>(self);
        impl->walPages = pages;
        if (pages >= kCheckpointPages || pages >= impl->walLimitPages) {
            {
                std::lock_guard lock(impl->checkpointMutex);
                impl->checkpointDue = true;
            }
            impl->checkpointWanted.notify_one();
        }
        return SQLITE_OK;
    }

    void checkpointLoop(std::unique_ptr<Connection> conn) {
        std::unique_lock lock(checkpointMutex);
        while (!checkpointStopping) {
            checkpointWanted.wait_for(lock, std::chrono::seconds(1),
                                      [this] { return checkpointDue || checkpointStopping; });
            if (checkpointStopping) break;
            checkpointDue = false;
            lock.unlock();
            {
                std::lock_guard running(checkpointRunning);
                if (walPages >= walLimitPages) {
                    truncateLog(*conn);
                } else {
                    // Passive: takes what no reader still needs and never waits; busy results are retried later.
                    sqlite3_wal_checkpoint_v2(conn->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                }
            }
            lock.lock();
        }
    }

    void stopCheckpoints() {
        {
            std::lock_guard lock(checkpointMutex);
            checkpointStopping = true;
        }
        checkpointWanted.notify_all();
        if (checkpointThread.joinable()) checkpointThread.join();
    }

    void stopWriter() {
        {
            std::lock_guard lock(queueMutex);
            stopping = true;
        }
        queueReady.notify_all();
        if (writerThread.joinable()) writerThread.join();
    }

    struct Lease {
        Impl& impl;
        std::unique_ptr<Connection> conn;
        ~Lease() {
            // A connection left inside a transaction is not handed out again.
            if (!sqlite3_get_autocommit(conn->handle())) return;
            std::lock_guard lock(impl.poolMutex);
            if (impl.idle.size() < kMaxIdleReaders) impl.idle.push_back(std::move(conn));
        }
        Connection& operator*() { return *conn; }
    };

    Lease lease() {
        {
            std::lock_guard lock(poolMutex);
            if (!idle.empty()) {
                auto conn = std::move(idle.back());
                idle.pop_back();
                return Lease{*this, std::move(conn)};
            }
        }
        return Lease{*this, std::make_unique<Connection>(file, false)};
    }

    std::int64_t writePlayer(int game, const std::string& token, const std::optional<std::string>& name,
                             const std::optional<std::string>& os, std::chrono::system_clock::time_point at) {
        // Most posts repeat the stored name and platform; leaving the row alone then saves a page write.
        {
            Query q(*writer, kFindPlayer);
            q.bind(1, game).bind(2, std::string_view(token));
            if (q.step()) {
                const std::int64_t id = q.integer(0);
                std::string storedName = q.text(1), storedOs = q.text(2);
                if ((!name || *name == storedName) && (!os || *os == storedOs)) return id;
                Query u(*writer, kUpdatePlayer);
                u.bind(1, id)
                    .bind(2, std::string_view(name ? *name : storedName))
                    .bind(3, std::string_view(os ? *os : storedOs));
                u.step();
                return id;
            }
        }
        Query q(*writer, kInsertPlayer);
        q.bind(1, game).bind(2, std::string_view(token)).bind(3, name).bind(4, os).bind(5, unixSeconds(at));
        q.step();
        return sqlite3_last_insert_rowid(writer->handle());
    }

    void writeOne(const ScoreRecord& r, std::vector<BestChange>& changes) {
        const std::int64_t player = writePlayer(r.game, r.token, r.name, r.os, r.at);
        const bool ranked = r.ranked();
        {
            Query q(*writer, kInsertResult);
            q.bind(1, player)
                .bind(2, r.points)
                .bind(3, r.mode)
                .bind(4, r.dead ? 1 : 0)
                .bind(5, std::string_view(r.stage))
                .bind(6, r.os)
                .bind(7, ranked ? 1 : 0)
                .bind(8, unixSeconds(r.at));
            q.step();
        }
        if (!ranked) return;
        for (Board board : {Board::Global, Board::Day, Board::Week}) {
            const BoardKey key{r.game, static_cast<int>(board), periodOf(board, r.at)};
            std::optional<std::int64_t> before;
            {
                Query q(*writer, kBestOf);
                q.bind(1, key.game).bind(2, key.board).bind(3, key.period).bind(4, player);
                if (q.step()) before = q.integer(0);
            }
            if (before && *before >= r.points) continue;
            Query q(*writer, kSetBest);
            q.bind(1, key.game).bind(2, key.board).bind(3, key.period).bind(4, player).bind(5, r.points);
            q.step();
            changes.push_back({key, before, r.points});
        }
    }

    // Called with the readers held off, right after the batch is committed.
    void applyChanges(const std::vector<BestChange>& changes) {
        std::lock_guard lock(cacheMutex);
        for (const auto& c : changes) boards.change(c.key, c.before, c.after);
    }

    // The latest window of every board in the file gets its index before the first request, so no
    // download waits while a big board is read (a new day's board starts small).
    void warmBoards() {
        std::vector<BoardKey> keys;
        {
            Query q(*writer, "SELECT game, board, MAX(period) FROM best GROUP BY game, board");
            while (q.step())
                keys.push_back({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)), q.integer(2)});
        }
        std::lock_guard lock(cacheMutex);
        for (const auto& key : keys) distinctPoints(*writer, key);
    }

    // Called with the read lock and cacheMutex held, so no write can slip between the file and the index.
    DistinctPoints& distinctPoints(Connection& conn, const BoardKey& key) {
        if (auto* held = boards.find(key)) return *held;
        return boards.hold(key, readBoard(conn, key));
    }
};

SqliteRankingStorage::SqliteRankingStorage(const std::filesystem::path& file, SqliteStorageOptions options)
    : impl_(std::make_unique<Impl>()) {
    impl_->file = file.string();
    impl_->writer = std::make_unique<Connection>(impl_->file, true);
    prepareSchema(*impl_->writer, options.pageSize);
    try {
        impl_->writer->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
        const std::int64_t pageSize = std::max<std::int64_t>(512, [&] {
            Query q(*impl_->writer, "PRAGMA page_size");
            return q.step() ? q.integer(0) : 4096;
        }());
        impl_->walLimitPages = static_cast<int>(std::max<std::int64_t>(16, options.walLimitBytes / pageSize));
        const std::string limit = "PRAGMA journal_size_limit = " + std::to_string(options.walLimitBytes) + ";";
        impl_->writer->exec(limit.c_str());
    } catch (const StorageError& e) {
        throw StorageError(impl_->file + " cannot be used: " + e.what());
    }
    // A log left by a crash is folded in before serving, not by the first posts.
    sqlite3_wal_checkpoint_v2(impl_->writer->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    impl_->warmBoards();
    sqlite3_wal_hook(impl_->writer->handle(), &Impl::onWalCommit, impl_.get());
    auto checkpointer = std::make_unique<Connection>(impl_->file, false);
    impl_->checkpointThread = std::thread(
        [impl = impl_.get(), conn = std::move(checkpointer)]() mutable { impl->checkpointLoop(std::move(conn)); });
    impl_->writerThread = std::thread([impl = impl_.get()] { impl->writerLoop(); });
}

SqliteRankingStorage::~SqliteRankingStorage() {
    impl_->stopWriter();
    impl_->stopCheckpoints();
}

void SqliteRankingStorage::setName(int game, const std::string& token, const std::string& name) {
    const auto now = std::chrono::system_clock::now();
    impl_->submit([&](std::vector<BestChange>&) { impl_->writePlayer(game, token, name, std::nullopt, now); });
}

void SqliteRankingStorage::recordScore(const ScoreRecord& record) { recordScores({record}); }

void SqliteRankingStorage::recordScores(const std::vector<ScoreRecord>& records) {
    impl_->submit([&](std::vector<BestChange>& changes) {
        for (const auto& r : records) impl_->writeOne(r, changes);
    });
}

void SqliteRankingStorage::recordScoreInBackground(const ScoreRecord& record, WriteDone done) {
    impl_->enqueue([this, record](std::vector<BestChange>& changes) { impl_->writeOne(record, changes); },
                   std::move(done));
}

RankingView SqliteRankingStorage::ranking(int game, Board board, std::chrono::system_clock::time_point at,
                                          const std::string& token, RankingShape shape) {
    const BoardKey key{game, static_cast<int>(board), periodOf(board, at)};
    std::shared_lock lock(impl_->rw);
    auto lease = impl_->lease();
    Connection& conn = *lease;
    ReadTransaction snapshot(conn);

    std::optional<Candidate> me;
    {
        Query q(conn, kFindPlayer);
        q.bind(1, game).bind(2, std::string_view(token));
        if (q.step()) me = Candidate{q.integer(0), 0, q.text(1), q.text(2)};
    }
    bool meRanked = false;
    if (me) {
        Query q(conn, kBestOf);
        q.bind(1, key.game).bind(2, key.board).bind(3, key.period).bind(4, me->player);
        if (q.step()) {
            me->points = q.integer(0);
            meRanked = true;
        }
    }

    auto collect = [](Query& q, std::vector<Candidate>& out) {
        while (q.step()) out.push_back({q.integer(0), q.integer(1), q.text(2), q.text(3)});
    };

    std::vector<Candidate> rows;
    {
        Query q(conn, kTop);
        q.bind(1, key.game).bind(2, key.board).bind(3, key.period).bind(4, shape.top);
        collect(q, rows);
    }
    std::unordered_set<std::int64_t> shown;
    for (const auto& r : rows) shown.insert(r.player);

    if (meRanked && !shown.count(me->player)) {
        // Nearest first on one side: players tied with this one, then those strictly past it.
        auto neighbours = [&](const char* tiedSql, const char* pastSql) {
            std::vector<Candidate> side;
            {
                Query q(conn, tiedSql);
                q.bind(1, key.game)
                    .bind(2, key.board)
                    .bind(3, key.period)
                    .bind(4, me->points)
                    .bind(5, me->player)
                    .bind(6, shape.around);
                collect(q, side);
            }
            if (static_cast<int>(side.size()) < shape.around) {
                Query q(conn, pastSql);
                q.bind(1, key.game)
                    .bind(2, key.board)
                    .bind(3, key.period)
                    .bind(4, me->points)
                    .bind(5, shape.around - static_cast<int>(side.size()));
                collect(q, side);
            }
            return side;
        };
        const std::vector<Candidate> above = neighbours(kAboveTied, kAboveHigher);
        std::vector<Candidate> below = neighbours(kBelowTied, kBelowLower);
        for (auto it = above.rbegin(); it != above.rend(); ++it)
            if (!shown.count(it->player)) rows.push_back(*it);
        rows.push_back(*me);
        for (auto& r : below) rows.push_back(std::move(r));
    }

    RankingView view;
    std::lock_guard cacheLock(impl_->cacheMutex);
    const DistinctPoints& points = impl_->distinctPoints(conn, key);
    auto positionOf = [&](std::int64_t p) { return DistinctPointsIndex::positionOf(points, p); };
    if (meRanked) view.myPosition = positionOf(me->points);
    view.rows.reserve(rows.size());
    for (auto& r : rows)
        view.rows.push_back(
            {positionOf(r.points), std::move(r.name), r.points, std::move(r.os), me && r.player == me->player});
    return view;
}

void SqliteRankingStorage::emptyLog() {
    // The writer is held, so its connection is free for the checkpoint.
    std::lock_guard running(impl_->checkpointRunning);
    impl_->truncateLog(*impl_->writer);
}

void SqliteRankingStorage::checkHealth() {
    std::shared_lock lock(impl_->rw);
    auto lease = impl_->lease();
    Query q(*lease, "SELECT 1 FROM players LIMIT 1");
    q.step();
}

ResultCounts SqliteRankingStorage::resultCounts(int game) {
    std::shared_lock lock(impl_->rw);
    auto lease = impl_->lease();
    Query q(*lease, kResultCounts);
    q.bind(1, game);
    ResultCounts counts;
    if (q.step()) counts = {q.integer(0), q.integer(1)};
    return counts;
}

std::optional<std::string> SqliteRankingStorage::nameOf(int game, const std::string& token) {
    std::shared_lock lock(impl_->rw);
    auto lease = impl_->lease();
    Query q(*lease, kFindPlayer);
    q.bind(1, game).bind(2, std::string_view(token));
    if (q.step()) return q.text(1);
    return std::nullopt;
}

}  // namespace vollary::server
