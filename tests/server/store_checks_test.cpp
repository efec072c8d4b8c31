// A ranking file is checked before it is served: damaged files, foreign schemas and dropped tables stop
// the start with a message naming the file; the log file stays bounded under load.
#include <sqlite3.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "server/seed_players.h"
#include "server/sqlite_schema.h"
#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

void execSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Overwrites bytes in the middle of the file, where table pages are.
void damage(const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size / 2));
    const std::string junk(8192, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

class StoreCheckTest : public RankingFileTest {
protected:
    // A file with players in it, closed cleanly (the log folded back in).
    void makeStore(int players = 3000) {
        SqliteRankingStorage storage(file_);
        seedPlayers(storage, 1, players, at(std::chrono::year(2024) / 3 / 15));
    }
    std::string openError() {
        try {
            SqliteRankingStorage storage(file_);
        } catch (const StorageError& e) {
            return e.what();
        }
        return "";
    }

    // Runs the server program; returns its exit status and what it wrote to stderr.
    std::pair<int, std::string> runServer(const std::string& args) {
        const auto err = dir_ / "stderr.txt";
        const std::string command = std::string(VOLLARY_BINARY_DIR) + "/app/vollary-ranking-server " + args +
                                    " --listen 127.0.0.1:0 2>" + err.string() + " >/dev/null </dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(err);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }
};

TEST_F(StoreCheckTest, FilesThatCannotBeTrustedAreRefusedNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* says;
    };
    const std::vector<Case> cases{
        {"damaged pages", damage, "damaged"},
        {"not a database", [](const std::filesystem::path& f) { std::ofstream(f) << std::string(9000, 'x'); },
         "not a database"},
        {"table dropped", [](const std::filesystem::path& f) { execSql(f, "DROP TABLE best"); },
         "table best is missing"},
        {"column renamed",
         [](const std::filesystem::path& f) { execSql(f, "ALTER TABLE players RENAME COLUMN name TO nick"); },
         "table players has columns"},
        {"other schema version", [](const std::filesystem::path& f) { execSql(f, "PRAGMA user_version = 7"); },
         "schema version 7"},
        {"another program's file",
         [](const std::filesystem::path& f) {
             std::filesystem::remove(f);
             execSql(f, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)");
         },
         "schema version 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        makeStore();
        c.spoil(file_);
        const std::string error = openError();
        EXPECT_NE(error.find(file_.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The file is left as it was found: nothing recreated in it.
        if (std::string(c.what) == "table dropped") {
            EXPECT_FALSE(checkRankingFile(file_).empty());
        }
    }
}

TEST_F(StoreCheckTest, ANewFileAndASoundOneAreServed) {
    EXPECT_EQ(openError(), "");  // created
    makeStore(100);
    EXPECT_EQ(openError(), "");
    EXPECT_TRUE(checkRankingFile(file_).empty());
    // Earlier versions kept an order index of the boards; boards are now ordered in memory, so a file
    // that has it is served and loses it (it only cost posts their page writes).
    execSql(file_, "CREATE INDEX best_order ON best(game, board, period, points DESC, player)");
    EXPECT_EQ(openError(), "");
    EXPECT_TRUE(checkRankingFile(file_).empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'best_order'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Sets or clears the file system's immutable flag; false where it cannot (no such flag, no right).
bool setImmutable(const std::filesystem::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A file made immutable for as long as this lives, also when a check fails, so the folder can go.
struct Frozen {
    explicit Frozen(std::filesystem::path f) : file(std::move(f)), held(setImmutable(file, true)) {}
    ~Frozen() {
        if (held) setImmutable(file, false);
    }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    std::filesystem::path file;
    bool held;
};

TEST_F(StoreCheckTest, AReadOnlyFileIsNamed) {
    makeStore(10);
    // Root writes a file whatever its mode, but not an immutable one.
    if (geteuid() == 0) {
        if (!setImmutable(file_, true)) {
            GTEST_SKIP() << "root writes read-only files and cannot make this one immutable";
        }
    } else {
        std::filesystem::permissions(file_, std::filesystem::perms::owner_read);
    }
    const std::string error = openError();
    if (geteuid() == 0) {
        EXPECT_TRUE(setImmutable(file_, false));  // else the directory cannot be removed
    }
    EXPECT_NE(error.find(file_.string() + " is read-only"), std::string::npos) << error;
}

// Posts are answered from the log while the tables cannot be written (here their -wal file is made
// immutable), the trouble shows in the health check, and the tables catch up once they can be written.
TEST_F(StoreCheckTest, PostsGoOnWhileTheTablesCannotBeWrittenAndAreKeptOnceTheyCan) {
    SqliteRankingStorage storage(file_);
    storage.recordScore(arcadeResult("first", 1));
    ASSERT_EQ(storage.resultCounts(1).all, 1);
    std::optional<Frozen> wal(std::in_place, file_.string() + "-wal");
    if (!wal->held) GTEST_SKIP() << "cannot make the -wal file immutable here";
    for (int i = 0; i < 50; ++i) storage.recordScore(arcadeResult("p" + std::to_string(i), 100 + i));
    bool reported = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !reported && std::chrono::steady_clock::now() < until;) {
        try {
            storage.checkHealth();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } catch (const StorageUnavailable& e) {
            reported = std::string(e.what()).find(file_.string() + " cannot be written") != std::string::npos;
        }
    }
    EXPECT_TRUE(reported);
    // Downloads are answered from memory meanwhile, with every answered post.
    EXPECT_EQ(storage.ranking(1, Board::Global, at(std::chrono::year(2024) / 3 / 15), "p49").myPosition, 1);
    wal.reset();
    EXPECT_EQ(storage.resultCounts(1).all, 51);
    EXPECT_NO_THROW(storage.checkHealth());
}

// A post the log cannot take is refused, and nothing of it stays: the next post gets the id it would
// have had, and the tables and downloads never see it.
TEST_F(StoreCheckTest, APostTheLogCannotTakeIsRefusedAndLeavesNothing) {
    SqliteRankingStorage storage(file_);
    storage.recordScore(arcadeResult("a", 10, "a"));
    {
        const Frozen log(file_.string() + "-posts0");
        if (!log.held) GTEST_SKIP() << "cannot make the post log immutable here";
        EXPECT_THROW(storage.recordScore(arcadeResult("b", 20, "b")), StorageError);
    }
    storage.recordScore(arcadeResult("c", 30, "c"));
    EXPECT_EQ(storage.resultCounts(1).all, 2);
    EXPECT_EQ(storage.nameOf(1, "b"), std::nullopt);
    const auto view = storage.ranking(1, Board::Global, at(std::chrono::year(2024) / 3 / 15), "c");
    EXPECT_EQ(view.myPosition, 1);
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[1].name, "a");
}

TEST_F(StoreCheckTest, TheProgramExitsWith1OnABadFileAndChecksOnRequest) {
    makeStore(500);
    const std::string db = "--db " + file_.string();
    {
        const auto [status, text] = runServer(db + " --check-db");
        EXPECT_EQ(status, 0) << text;
    }
    damage(file_);
    {
        const auto [status, text] = runServer(db + " --check-db");
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find(file_.string()), std::string::npos) << text;
    }
    {
        const auto [status, text] = runServer(db);
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find(file_.string()), std::string::npos) << text;
        EXPECT_NE(text.find("damaged"), std::string::npos) << text;
    }
    const auto [status, text] = runServer("--check-db --db " + (dir_ / "missing.db").string());
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("does not exist"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.db"));
}

std::int64_t pageSizeOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    const std::int64_t size = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return size;
}

// New files get small pages (less log traffic per post); a file made with other pages keeps them and
// is served as before.
TEST_F(StoreCheckTest, NewFilesGetSmallPagesAndOldOnesKeepTheirs) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        std::int64_t pageSize;
    };
    const std::vector<Case> cases{
        {"new file", [](const std::filesystem::path&) {}, 1024},
        {"empty file", [](const std::filesystem::path& f) { std::ofstream(f).flush(); }, 1024},
        {"file of 4 KiB pages",
         [](const std::filesystem::path& f) {
             SqliteRankingStorage storage(f, SqliteStorageOptions{.pageSize = 4096});
             seedPlayers(storage, 1, 500, at(std::chrono::year(2024) / 3 / 15));
         },
         4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file_);
        c.make(file_);
        {
            SqliteRankingStorage storage(file_);
            seedPlayers(storage, 1, 1000, at(std::chrono::year(2024) / 3 / 15));
            const auto view = storage.ranking(1, Board::Global, at(std::chrono::year(2024) / 3 / 15), seedToken(7));
            EXPECT_GT(view.myPosition, 0);
            EXPECT_GE(view.rows.size(), 10u);
        }
        EXPECT_EQ(pageSizeOf(file_), c.pageSize);
        EXPECT_TRUE(checkRankingFile(file_).empty());
    }
}

TEST_F(StoreCheckTest, TheLogStaysBoundedWhileReadersNeverStop) {
    constexpr std::int64_t kLimit = 256 * 1024;
    SqliteRankingStorage storage(file_, SqliteStorageOptions{kLimit});
    seedPlayers(storage, 1, 2000, at(std::chrono::year(2024) / 3 / 15));
    const auto wal = std::filesystem::path(file_.string() + "-wal");
    // After a bulk import the log can be emptied at once.
    storage.emptyLog();
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            while (!done) storage.ranking(1, Board::Global, at(std::chrono::year(2024) / 3 / 15), seedToken(t * 97));
        });
    std::uintmax_t largest = 0;
    std::uintmax_t written = 0;  // log bytes the posts produced, however often the log was emptied
    std::uintmax_t last = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<ScoreRecord> batch;
        for (int k = 0; k < 10; ++k) {
            ScoreRecord r;
            r.token = seedToken((i * 37 + k * 211) % 2000);
            r.points = 2'000'000 + i * 10 + k;
            r.mode = "Arcade";
            r.at = at(std::chrono::year(2024) / 3 / 15);
            batch.push_back(r);
        }
        storage.recordScores(batch);
        std::error_code ec;
        const auto size = std::filesystem::file_size(wal, ec);
        if (!ec) {
            largest = std::max(largest, size);
            written += size > last ? size - last : size;
            last = size;
        }
    }
    done = true;
    for (auto& r : readers) r.join();
    // Never emptied, the file would have grown by every byte written; emptied past the bound, it stays a
    // small part of that (how far past the bound depends on how fast this machine copies back).
    EXPECT_GT(written, 40u * kLimit);
    EXPECT_LT(largest, written / 4) << "log bytes written: " << written;
}

}  // namespace
}  // namespace vollary::server::testing
