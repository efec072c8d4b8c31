// Posts are answered once they are in the log beside the ranking file: a process killed right after
// its answers keeps every one of them, a torn or stale end of the log is never read back, and the
// log's two files take turns without losing a post.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "server/post_log.h"
#include "server/seed_players.h"
#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

LoggedWrite score(std::int64_t seq, const std::string& token, std::int64_t points) {
    LoggedWrite w;
    w.seq = seq;
    w.player = seq;
    w.record = arcadeResult(token, points, "N " + token);
    return w;
}

std::vector<std::int64_t> seqs(const std::vector<LoggedWrite>& writes) {
    std::vector<std::int64_t> out;
    for (const auto& w : writes) out.push_back(w.seq);
    return out;
}

TEST(PostLogFrames, OnlyWholeAscendingFramesAreReadBack) {
    const std::string one = encodeFrame({score(1, "a", 10)});
    const std::string bulk = encodeFrame({score(2, "b", 20), score(3, "c", 30)});
    const std::string three = encodeFrame({score(4, "d", 40)});
    std::string flipped = bulk;
    flipped[flipped.size() / 2] ^= 0x20;
    const std::string stale = encodeFrame({score(2, "old", 5)});
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::int64_t> read;
    } cases[] = {
        {"all whole", one + bulk + three, {1, 2, 3, 4}},
        {"torn last frame", one + bulk + three.substr(0, three.size() - 3), {1, 2, 3}},
        {"a frame of two torn: neither", one + bulk.substr(0, bulk.size() - 1), {1}},
        {"damaged frame stops the reading", one + flipped + three, {1}},
        {"an earlier turn's frame after the new ones", one + bulk + three + stale, {1, 2, 3, 4}},
        {"zeros after the end", one + std::string(64, '\0'), {1}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(seqs(decodeFrames(c.bytes)), c.read) << c.what;

    EXPECT_EQ(frameBytes({score(2, "b", 20), score(3, "c", 30)}), bulk.size());

    const auto back = decodeFrames(bulk);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].record.token, "c");
    EXPECT_EQ(back[1].record.name, "N c");
    EXPECT_EQ(back[1].record.points, 30);
    EXPECT_EQ(back[1].record.mode, "Arcade");
    EXPECT_FALSE(back[1].record.os.has_value());
    EXPECT_EQ(back[1].record.at, at(std::chrono::year(2024) / 3 / 15));
}

class PostLogStoreTest : public RankingFileTest {
protected:
    // Runs `work` against the store in a child process that is killed the moment `work` returns, so
    // nothing is written after the last answer. Returns false when the child failed.
    bool killedAfter(const std::function<void(SqliteRankingStorage&)>& work, SqliteStorageOptions options = {}) {
        const pid_t child = fork();
        if (child == 0) {
            try {
                auto* storage = new SqliteRankingStorage(file_, options);  // never closed: killed below
                work(*storage);
            } catch (...) {
                _exit(3);
            }
            raise(SIGKILL);
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    std::uintmax_t logBytes() {
        std::uintmax_t total = 0;
        for (const char* suffix : {"-posts0", "-posts1"}) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(file_.string() + suffix, ec);
            if (!ec) total += size;
        }
        return total;
    }
};

ScoreRecord post(const std::string& token, std::int64_t points, const std::string& name = "") {
    ScoreRecord r = arcadeResult(token, points, name.empty() ? std::nullopt : std::optional<std::string>(name));
    r.os = "linux";
    return r;
}

TEST_F(PostLogStoreTest, EveryAnsweredPostSurvivesAKillRightAfterItsAnswer) {
    constexpr int kPosts = 3000;
    ASSERT_TRUE(killedAfter([](SqliteRankingStorage& storage) {
        seedPlayers(storage, 1, 200, at(std::chrono::year(2024) / 3 / 15));
        // Answered in the background, as the server's posts are; the kill comes once all are answered.
        std::atomic<int> answered{0};
        for (int i = 0; i < kPosts; ++i)
            storage.recordScoreInBackground(post("p" + std::to_string(i % 500), 1'000'000 + i, "P"),
                                            [&](std::exception_ptr failure) {
                                                if (!failure) ++answered;
                                            });
        storage.setName(1, "p7", "Renamed");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (answered < kPosts)
            if (std::chrono::steady_clock::now() > until) throw std::runtime_error("posts not answered in time");
            else std::this_thread::yield();
    }));
    SqliteRankingStorage storage(file_);
    EXPECT_EQ(storage.resultCounts(1).all, 200 + kPosts);
    EXPECT_EQ(storage.nameOf(1, "p7"), "Renamed");
    // p499's best is the last post: the highest points of all.
    const auto view = storage.ranking(1, Board::Global, at(std::chrono::year(2024) / 3 / 15), "p499");
    EXPECT_EQ(view.myPosition, 1);
    ASSERT_FALSE(view.rows.empty());
    EXPECT_EQ(view.rows[0].points, 1'000'000 + kPosts - 1);
    const auto day = storage.ranking(1, Board::Day, at(std::chrono::year(2024) / 3 / 15), "p0");
    EXPECT_EQ(day.myPosition, 500);  // below the other 499 posters, above every seeded player
}

TEST_F(PostLogStoreTest, TheTwoFilesTakeTurnsAndAStartReadsBoth) {
    SqliteStorageOptions small;
    small.postLogTurnBytes = 4096;
    ASSERT_TRUE(killedAfter(
        [](SqliteRankingStorage& storage) {
            for (int batch = 0; batch < 40; ++batch) {
                std::vector<ScoreRecord> records;
                for (int k = 0; k < 25; ++k) records.push_back(post("t" + std::to_string(k), batch * 100 + k));
                storage.recordScores(records);
            }
        },
        small));
    EXPECT_GT(logBytes(), 0u);
    {
        SqliteRankingStorage storage(file_, small);
        EXPECT_EQ(storage.resultCounts(1).all, 1000);
        const auto view = storage.ranking(1, Board::Global, at(std::chrono::year(2024) / 3 / 15), "t24");
        EXPECT_EQ(view.myPosition, 1);
        EXPECT_EQ(view.rows.at(0).points, 3924);
        storage.recordScore(post("t0", 5000));
    }
    // A clean close leaves everything in the tables and nothing to read again.
    EXPECT_EQ(logBytes(), 0u);
    SqliteRankingStorage storage(file_, small);
    EXPECT_EQ(storage.resultCounts(1).all, 1001);
    EXPECT_EQ(storage.ranking(1, Board::Global, at(std::chrono::year(2024) / 3 / 15), "t0").myPosition, 1);
}

TEST_F(PostLogStoreTest, ATornEndIsLeftOutAndTurnsWaitForTheOtherFileToBeKept) {
    const std::string base = file_.string();
    {
        PostLog log(base, 50);  // every frame is longer, so each append past it may turn
        log.append(encodeFrame({score(1, "a longer token", 1)}), 1, 0);  // the first file; turns
        log.append(encodeFrame({score(2, "b", 2)}), 2, 0);
        // The first file still holds a write the tables lack (kept up to 0), so no turn back to it.
        log.append(encodeFrame({score(3, "c", 3)}), 3, 0);
        log.append(encodeFrame({score(4, "d", 4)}), 4, 1);  // the first file is kept: turns back to it
        log.append(encodeFrame({score(5, "e", 5)}), 5, 1);  // over the start of the earlier turn's frame
    }
    {
        PostLog log(base, 50);
        EXPECT_EQ(seqs(log.recovered()), (std::vector<std::int64_t>{2, 3, 4, 5}));
    }
    // A torn end is left out; the frames before it are kept.
    const auto second = base + "-posts1";
    std::filesystem::resize_file(second, std::filesystem::file_size(second) - 2);
    PostLog log(base, 50);
    EXPECT_EQ(seqs(log.recovered()), (std::vector<std::int64_t>{2, 3, 5}));
    log.restart();
    EXPECT_TRUE(log.recovered().empty());
    EXPECT_EQ(std::filesystem::file_size(second), 0u);
}

}  // namespace
}  // namespace vollary::server::testing
