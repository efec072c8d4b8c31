#include "server/sqlite_ranking_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "server/cores.h"
#include "server/post_log.h"
#include "server/ranking_image.h"
#include "server/sqlite_handles.h"
#include "server/sqlite_schema.h"
#include "server/writer_first_lock.h"

namespace vollary::server {
namespace {

using sqlite::Connection;
using sqlite::Query;
using sqlite::Transaction;

constexpr const char* kInsertPlayer =
    "INSERT INTO players(id, game, token, name, os, created) VALUES(?1, ?2, ?3, COALESCE(?4, ''), "
    "COALESCE(?5, 'undefined'), ?6)";
constexpr const char* kUpdatePlayer = "UPDATE players SET name = ?2, os = ?3 WHERE id = ?1";
constexpr const char* kInsertResult =
    "INSERT INTO results(id, player, points, mode, dead, stage, os, ranked, at) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
// Best-of in one seek: an existing row is only rewritten when the new points are higher.
constexpr const char* kSetBest =
    "INSERT INTO best(game, board, period, player, points) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(game, board, period, player) DO UPDATE SET points = excluded.points "
    "WHERE excluded.points > best.points";
constexpr const char* kFindPlayer = "SELECT id, name, os FROM players WHERE game = ?1 AND token = ?2";
constexpr const char* kBoardRows = "SELECT player, points FROM best WHERE game = ?1 AND board = ?2 AND period = ?3";
constexpr const char* kResultCounts =
    "SELECT COUNT(*), COALESCE(SUM(r.ranked), 0) FROM results r JOIN players p ON p.id = r.player WHERE p.game = ?1";

std::int64_t unixSeconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

// Posts waiting to be logged: one frame each, answered once it is appended.
struct Pending {
    std::vector<LoggedWrite> writes;
    RankingStorage::WriteDone done;
};

constexpr int kCheckpointPages = 1000;
constexpr std::size_t kMaxIdleReaders = 64;
// How far the tables may fall behind the log before posts wait (and, past the deadline, are refused).
constexpr std::int64_t kMaxBehind = 200'000;
constexpr auto kCatchUpDeadline = std::chrono::seconds(10);
// After the tables could not be written, the same writes are tried again this much later.
constexpr auto kRetryWait = std::chrono::milliseconds(200);
constexpr std::size_t kMaxBatch = 4000;

}  // namespace

struct SqliteRankingStorage::Impl {
    std::string file;
    std::unique_ptr<Connection> writer;  // the tables' writer, on its own thread once serving

    std::mutex poolMutex;
    std::vector<std::unique_ptr<Connection>> idle;

    // What downloads read; changed only by the log thread, which holds it exclusively meanwhile.
    WriterFirstLock imageLock;
    RankingImage image;

    // Posts are logged by one thread: whatever arrived while the last append ran goes out in one write.
    std::unique_ptr<PostLog> log;
    std::mutex intakeMutex;
    std::condition_variable intakeReady;
    std::vector<Pending> intake;
    bool intakeStopping = false;
    std::thread logThread;
    std::int64_t nextSeq = 1;     // log thread only
    std::int64_t nextPlayer = 1;  // log thread only

    // Logged writes on their way into the tables, in order.
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::condition_variable caughtUp;  // the tables kept more writes
    std::deque<LoggedWrite> queue;
    std::int64_t queuedSeq = 0;  // the last number handed to the tables' writer
    std::int64_t keptSeq = 0;    // the last number the tables hold
    std::string writeFailure;    // why the tables cannot be written right now, empty when they can
    bool stopping = false;
    std::thread writerThread;

    // --- the tables' writer -------------------------------------------------------------------------

    void writerLoop() {
        cores::forBackground();
        std::vector<LoggedWrite> writes;
        for (;;) {
            {
                std::unique_lock lock(queueMutex);
                if (writes.empty()) {
                    queueReady.wait(lock, [this] { return stopping || (!queue.empty() && !writerHeld); });
                    if (queue.empty()) return;  // stopping, nothing left
                } else {
                    // The last batch failed: try it again, unless stopping (the log keeps it for the next
                    // start).
                    queueReady.wait_for(lock, kRetryWait, [this] { return stopping; });
                    if (stopping) return;
                    queueReady.wait(lock, [this] { return stopping || !writerHeld; });
                    if (stopping) return;
                }
                // One transaction takes what has arrived, up to a bound that keeps each commit (and what
                // it adds to the -wal file) small.
                const std::size_t take = std::min(queue.size(), kMaxBatch - std::min(kMaxBatch, writes.size()));
                std::move(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(take), std::back_inserter(writes));
                queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(take));
                writerBusy = true;
            }
            std::string failure;
            try {
                commit(writes, true);
            } catch (const StorageError& e) {
                failure = e.what();
            }
            {
                std::lock_guard lock(queueMutex);
                writerBusy = false;
                writeFailure = failure;
                if (failure.empty()) {
                    keptSeq = writes.back().seq;
                    writes.clear();
                }
            }
            writerIdle.notify_all();
            caughtUp.notify_all();
        }
    }

    // A write the tables refuse for its own sake (it would fail again), unlike a full or failing disk.
    static bool refusedForItsOwnSake(int code) {
        code &= 0xFF;
        return code != SQLITE_FULL && code != SQLITE_IOERR && code != SQLITE_BUSY && code != SQLITE_NOMEM &&
               code != SQLITE_READONLY && code != SQLITE_CANTOPEN && code != SQLITE_LOCKED;
    }

    // Keeps the writes in one transaction. `live`: as logged by this process, so what the image knew
    // of each (an unchanged player, boards it did not raise) spares table reads; a replay has no such
    // knowledge. A failure of the disk throws, to be tried again; a write refused for its own sake is
    // left out, alone, and reported.
    void commit(const std::vector<LoggedWrite>& writes, bool live) {
        try {
            commitOnce(writes, live, false);
            return;
        } catch (const WriteRefused&) {}
        commitOnce(writes, live, true);
    }

    struct WriteRefused : StorageError {
        using StorageError::StorageError;
    };

    void commitOnce(const std::vector<LoggedWrite>& writes, bool live, bool eachAlone) {
        Transaction tx(*writer);
        for (const auto& w : writes) {
            if (eachAlone) Query(*writer, "SAVEPOINT job").step();
            try {
                writeOne(w, live);
            } catch (const StorageError& e) {
                const int code = sqlite3_extended_errcode(writer->handle());
                if (!refusedForItsOwnSake(code)) throw;
                if (!eachAlone) throw WriteRefused(e.what());
                Query(*writer, "ROLLBACK TO job").step();
                std::fprintf(stderr, "vollary-ranking-server: a logged write (number %lld) cannot be kept in %s: %s\n",
                             static_cast<long long>(w.seq), file.c_str(), e.what());
            }
            if (eachAlone) Query(*writer, "RELEASE job").step();
        }
        tx.commit();
    }

    std::int64_t writePlayer(std::int64_t id, int game, const std::string& token,
                             const std::optional<std::string>& name, const std::optional<std::string>& os,
                             std::chrono::system_clock::time_point at) {
        // Most posts repeat the stored name and platform; leaving the row alone then saves a page write.
        {
            Query q(*writer, kFindPlayer);
            q.bind(1, game).bind(2, std::string_view(token));
            if (q.step()) {
                const std::int64_t found = q.integer(0);
                std::string storedName = q.text(1), storedOs = q.text(2);
                if ((!name || *name == storedName) && (!os || *os == storedOs)) return found;
                Query u(*writer, kUpdatePlayer);
                u.bind(1, found)
                    .bind(2, std::string_view(name ? *name : storedName))
                    .bind(3, std::string_view(os ? *os : storedOs));
                u.step();
                return found;
            }
        }
        Query q(*writer, kInsertPlayer);
        q.bind(1, id).bind(2, game).bind(3, std::string_view(token)).bind(4, name).bind(5, os).bind(6, unixSeconds(at));
        q.step();
        return id;
    }

    void writeOne(const LoggedWrite& w, bool live) {
        const ScoreRecord& r = w.record;
        if (w.kind == LoggedWrite::Kind::Name) {
            writePlayer(w.player, r.game, r.token, r.name, std::nullopt, r.at);
            return;
        }
        const std::int64_t player =
            live && w.playerKept ? w.player : writePlayer(w.player, r.game, r.token, r.name, r.os, r.at);
        const bool ranked = r.ranked();
        {
            Query q(*writer, kInsertResult);
            q.bind(1, w.seq)
                .bind(2, player)
                .bind(3, r.points)
                .bind(4, r.mode)
                .bind(5, r.dead ? 1 : 0)
                .bind(6, std::string_view(r.stage))
                .bind(7, r.os)
                .bind(8, ranked ? 1 : 0)
                .bind(9, unixSeconds(r.at));
            q.step();
        }
        if (!ranked) return;
        const auto keys = boardsOf(r.game, r.at);
        for (std::size_t b = 0; b < keys.size(); ++b) {
            if (live && !(w.raised & (1u << b))) continue;
            const BoardKey& key = keys[b];
            Query q(*writer, kSetBest);
            q.bind(1, key.game).bind(2, key.board).bind(3, key.period).bind(4, player).bind(5, r.points);
            q.step();
        }
    }

    // Returns once the tables hold every write handed to them so far; throws when they cannot.
    // Under queueMutex.
    StorageUnavailable notKeepingUp() const {
        return StorageUnavailable(file + " is not keeping up" + (writeFailure.empty() ? "" : ": " + writeFailure));
    }

    // `holdingImage`: the caller holds the image exclusively, so every download waits with it; a disk
    // that refuses writes then fails this at once instead of at the deadline.
    void waitKept(bool holdingImage) {
        std::unique_lock lock(queueMutex);
        const std::int64_t target = queuedSeq;
        caughtUp.wait_for(lock, kCatchUpDeadline,
                          [&] { return keptSeq >= target || stopping || (holdingImage && !writeFailure.empty()); });
        if (keptSeq < target && !stopping) throw notKeepingUp();
    }

    // --- the log thread -----------------------------------------------------------------------------

    void enqueue(Pending pending) {
        {
            std::lock_guard lock(intakeMutex);
            intake.push_back(std::move(pending));
        }
        intakeReady.notify_one();
    }

    void submit(std::vector<LoggedWrite> writes) {
        std::promise<void> finished;
        auto result = finished.get_future();
        enqueue({std::move(writes), [&finished](std::exception_ptr failure) {
                     if (failure) finished.set_exception(failure);
                     else finished.set_value();
                 }});
        result.get();  // rethrows the failure
    }

    void logLoop() {
        cores::forAnswers();
        for (;;) {
            std::vector<Pending> batch;
            {
                std::unique_lock lock(intakeMutex);
                intakeReady.wait(lock, [this] { return intakeStopping || !intake.empty(); });
                if (intake.empty()) return;  // stopping, nothing left
                batch.swap(intake);
            }
            std::exception_ptr failure;
            try {
                logBatch(batch);
            } catch (...) {
                failure = std::current_exception();
            }
            for (auto& p : batch) {
                try {
                    p.done(failure);
                } catch (...) {
                    // A caller's own failure must not stop the log.
                }
            }
        }
    }

    void logBatch(std::vector<Pending>& batch) {
        {
            // The tables falling far behind (a stuck disk) holds posts back rather than memory growing.
            std::unique_lock lock(queueMutex);
            if (!caughtUp.wait_for(lock, kCatchUpDeadline,
                                   [this] { return queuedSeq - keptSeq <= kMaxBehind || stopping; }))
                throw notKeepingUp();
        }
        // Before anything is logged, so a batch that cannot be served fails whole.
        loadMissingBoards(batch);
        // Numbers and new players' ids are given here, in the order the writes are logged and kept.
        const std::int64_t firstPlayer = nextPlayer;
        std::map<std::pair<int, std::string>, std::int64_t> fresh;
        std::string bytes;
        std::int64_t last = 0;
        for (auto& p : batch) {
            for (auto& w : p.writes) {
                w.seq = nextSeq++;
                w.player = image.playerId(w.record.game, w.record.token);
                if (!w.player) {
                    auto [it, added] = fresh.try_emplace({w.record.game, w.record.token}, nextPlayer);
                    if (added) ++nextPlayer;
                    w.player = it->second;
                }
                last = w.seq;
            }
            bytes += encodeFrame(p.writes);
        }
        std::int64_t kept;
        {
            std::lock_guard lock(queueMutex);
            kept = keptSeq;
        }
        try {
            log->append(bytes, last, kept);
        } catch (...) {
            nextPlayer = firstPlayer;  // nobody holds those ids
            throw;
        }
        std::lock_guard exclusive(imageLock);
        for (auto& p : batch)
            for (auto& w : p.writes) applyToImage(w);
        // Handed over before downloads see the image again, so a board read from the tables afterwards
        // waits for these too.
        {
            std::lock_guard lock(queueMutex);
            for (auto& p : batch)
                for (auto& w : p.writes) queue.push_back(std::move(w));
            queuedSeq = last;
        }
        queueReady.notify_one();
    }

    // Also notes what the tables' writer may skip: a player row that stays as it is, boards not raised.
    void applyToImage(LoggedWrite& w) {
        const ScoreRecord& r = w.record;
        if (w.kind == LoggedWrite::Kind::Name) {
            image.setPlayer(w.player, r.game, r.token, r.name, std::nullopt);
            return;
        }
        const RankingImage::Player* before = image.player(w.player);
        w.playerKept = before && (!r.name || *r.name == before->name) && (!r.os || *r.os == before->os);
        image.setPlayer(w.player, r.game, r.token, r.name, r.os);
        if (!r.ranked()) return;
        const auto keys = boardsOf(r.game, r.at);
        w.raised = 0;
        for (std::size_t b = 0; b < keys.size(); ++b)
            if (image.offer(keys[b], w.player, r.points)) w.raised |= static_cast<std::uint8_t>(1u << b);
    }

    // Boards the batch writes to but the image does not hold (a new day or week, a window that fell out)
    // are read from the tables once they hold every earlier write.
    void loadMissingBoards(const std::vector<Pending>& batch) {
        std::vector<BoardKey> keys;
        for (const auto& p : batch)
            for (const auto& w : p.writes)
                if (w.kind == LoggedWrite::Kind::Score && w.record.ranked())
                    for (const BoardKey& key : boardsOf(w.record.game, w.record.at))
                        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        auto missing = [&] {
            // A download may add a board meanwhile, so the image is asked under its lock.
            return std::any_of(keys.begin(), keys.end(), [&](const BoardKey& key) { return !image.holds(key); });
        };
        {
            std::shared_lock lock(imageLock);
            if (!missing()) return;
        }
        std::lock_guard exclusive(imageLock);
        if (!missing()) return;
        waitKept(true);
        for (const auto& key : keys)
            if (!image.holds(key)) loadBoard(key);
    }

    // With the image held exclusively and the tables caught up.
    void loadBoard(const BoardKey& key) {
        std::vector<BoardEntry> entries;
        auto reader = lease();
        Query q(*reader, kBoardRows);
        q.bind(1, key.game).bind(2, key.board).bind(3, key.period);
        while (q.step()) entries.push_back({q.integer(0), q.integer(1)});
        image.hold(key, entries);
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
    int pagesAtCheckpoint = 0;     // writer thread only: the log's size when a checkpoint was last asked for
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
        // A passive checkpoint per so many new pages, not per commit: each one syncs the -wal file.
        const int since = pages - impl->pagesAtCheckpoint;
        if (since < 0) impl->pagesAtCheckpoint = 0;  // emptied meanwhile
        if (since >= kCheckpointPages || pages >= impl->walLimitPages) {
            impl->pagesAtCheckpoint = pages;
            {
                std::lock_guard lock(impl->checkpointMutex);
                impl->checkpointDue = true;
            }
            impl->checkpointWanted.notify_one();
        }
        return SQLITE_OK;
    }

    void checkpointLoop(std::unique_ptr<Connection> conn) {
        cores::forBackground();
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

    // --- opening --------------------------------------------------------------------------------------

    std::int64_t single(const char* sql) {
        Query q(*writer, sql);
        return q.step() ? q.integer(0) : 0;
    }

    // Writes the log holds but the tables do not (the process stopped before they were kept) are kept
    // now, before serving; then the log starts over.
    void replay() {
        const std::int64_t kept = single("SELECT COALESCE(MAX(id), 0) FROM results");
        std::int64_t logged = 0;
        std::vector<LoggedWrite> missing;
        for (const auto& w : log->recovered()) {
            logged = std::max(logged, w.seq);
            // A name change after the last kept result may be kept already; doing it again changes nothing.
            if (w.seq > kept) missing.push_back(w);
        }
        if (!missing.empty()) {
            commit(missing, false);
            sqlite3_wal_checkpoint_v2(writer->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        log->restart();
        nextSeq = std::max(single("SELECT COALESCE(MAX(id), 0) FROM results"), logged) + 1;
        nextPlayer = single("SELECT COALESCE(MAX(id), 0) FROM players") + 1;
        queuedSeq = keptSeq = nextSeq - 1;
    }

    // Every player, and the latest window of every board, before the first request: no download waits
    // while a big board is read (a new day's board starts small).
    void loadImage() {
        {
            const std::int64_t highest = single("SELECT COALESCE(MAX(id), 0) FROM players");
            Query q(*writer, "SELECT game, COUNT(*) FROM players GROUP BY game");
            while (q.step())
                image.reserve(static_cast<int>(q.integer(0)), static_cast<std::size_t>(q.integer(1)), highest);
        }
        {
            Query q(*writer, "SELECT id, game, token, name, os FROM players");
            while (q.step())
                image.setPlayer(q.integer(0), static_cast<int>(q.integer(1)), q.text(2), q.text(3), q.text(4));
        }
        std::vector<BoardKey> keys;
        {
            Query q(*writer, "SELECT game, board, MAX(period) FROM best GROUP BY game, board");
            while (q.step())
                keys.push_back({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)), q.integer(2)});
        }
        for (const auto& key : keys) loadBoard(key);
    }

    void stopLog() {
        {
            std::lock_guard lock(intakeMutex);
            intakeStopping = true;
        }
        intakeReady.notify_all();
        if (logThread.joinable()) logThread.join();
    }

    void stopWriter() {
        {
            std::lock_guard lock(queueMutex);
            stopping = true;
        }
        queueReady.notify_all();
        caughtUp.notify_all();
        if (writerThread.joinable()) writerThread.join();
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
        // A log left by a crash is folded in before serving, not by the first posts.
        sqlite3_wal_checkpoint_v2(impl_->writer->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        impl_->log = std::make_unique<PostLog>(impl_->file, options.postLogTurnBytes);
        impl_->replay();
        impl_->loadImage();
    } catch (const StorageError& e) {
        const std::string what = e.what();
        if (what.find(impl_->file) != std::string::npos) throw;
        throw StorageError(impl_->file + " cannot be used: " + what);
    }
    sqlite3_wal_hook(impl_->writer->handle(), &Impl::onWalCommit, impl_.get());
    auto checkpointer = std::make_unique<Connection>(impl_->file, false);
    impl_->checkpointThread = std::thread(
        [impl = impl_.get(), conn = std::move(checkpointer)]() mutable { impl->checkpointLoop(std::move(conn)); });
    impl_->writerThread = std::thread([impl = impl_.get()] { impl->writerLoop(); });
    impl_->logThread = std::thread([impl = impl_.get()] { impl->logLoop(); });
}

SqliteRankingStorage::~SqliteRankingStorage() {
    impl_->stopLog();
    impl_->stopWriter();
    impl_->stopCheckpoints();
    // Everything logged is in the tables: once the file is synced the log is no longer needed, and the
    // next start reads nothing.
    bool allKept;
    {
        std::lock_guard lock(impl_->queueMutex);
        allKept = impl_->queue.empty() && impl_->keptSeq >= impl_->queuedSeq && impl_->writeFailure.empty();
    }
    try {
        if (allKept && sqlite3_wal_checkpoint_v2(impl_->writer->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                                 nullptr) == SQLITE_OK)
            impl_->log->restart();
    } catch (const StorageError&) {
        // The log stays and is read again at the next start.
    }
}

void SqliteRankingStorage::setName(int game, const std::string& token, const std::string& name) {
    LoggedWrite w;
    w.kind = LoggedWrite::Kind::Name;
    w.record.game = game;
    w.record.token = token;
    w.record.name = name;
    w.record.at = std::chrono::system_clock::now();
    impl_->submit({std::move(w)});
}

void SqliteRankingStorage::recordScore(const ScoreRecord& record) { recordScores({record}); }

void SqliteRankingStorage::recordScores(const std::vector<ScoreRecord>& records) {
    if (records.empty()) return;
    std::vector<LoggedWrite> writes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) writes[i].record = records[i];
    // Kept or lost whole means one frame of the log, and a frame has a bound.
    if (frameBytes(writes) > kMaxFrameBytes)
        throw StorageError(std::to_string(records.size()) + " results are too many to keep in one go in " +
                           impl_->file + "; import them in smaller parts");
    impl_->submit(std::move(writes));
}

void SqliteRankingStorage::recordScoreInBackground(const ScoreRecord& record, WriteDone done) {
    std::vector<LoggedWrite> writes(1);
    writes[0].record = record;
    impl_->enqueue({std::move(writes), std::move(done)});
}

RankingView SqliteRankingStorage::ranking(int game, Board board, std::chrono::system_clock::time_point at,
                                          const std::string& token, RankingShape shape) {
    const BoardKey key{game, static_cast<int>(board), periodOf(board, at)};
    {
        std::shared_lock lock(impl_->imageLock);
        if (impl_->image.holds(key)) return impl_->image.view(key, token, shape);
    }
    // A window not held (an old one, or one nobody has posted to) is read from the tables once they hold
    // every logged write; no post changes the image meanwhile.
    std::lock_guard exclusive(impl_->imageLock);
    if (!impl_->image.holds(key)) {
        impl_->waitKept(true);
        impl_->loadBoard(key);
    }
    return impl_->image.view(key, token, shape);
}

void SqliteRankingStorage::emptyLog() {
    impl_->waitKept(false);
    // The writer is held, so its connection is free for the checkpoint.
    std::lock_guard running(impl_->checkpointRunning);
    impl_->truncateLog(*impl_->writer);
}

void SqliteRankingStorage::checkHealth() {
    {
        std::lock_guard lock(impl_->queueMutex);
        if (!impl_->writeFailure.empty())
            throw StorageUnavailable(impl_->file + " cannot be written: " + impl_->writeFailure);
    }
    auto lease = impl_->lease();
    Query q(*lease, "SELECT 1 FROM players LIMIT 1");
    q.step();
}

ResultCounts SqliteRankingStorage::resultCounts(int game) {
    impl_->waitKept(false);
    auto lease = impl_->lease();
    Query q(*lease, kResultCounts);
    q.bind(1, game);
    ResultCounts counts;
    if (q.step()) counts = {q.integer(0), q.integer(1)};
    return counts;
}

std::optional<std::string> SqliteRankingStorage::nameOf(int game, const std::string& token) {
    std::shared_lock lock(impl_->imageLock);
    if (const auto* p = impl_->image.player(impl_->image.playerId(game, token))) return p->name;
    return std::nullopt;
}

}  // namespace vollary::server
