// What only the Redis backend has: several servers on one store, windows that expire, the append-only
// file, and failures of the store answered 503 in time and recovered from without help.
#include <signal.h>

#include <thread>

#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

using namespace std::chrono;
using Rows = std::vector<std::tuple<int, std::string, int>>;

TEST(RedisAddressTest, ListsOfHostsAndPortsAreParsed) {
    const auto one = parseRedisAddresses("127.0.0.1:6379");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].host, "127.0.0.1");
    EXPECT_EQ(one[0].port, 6379);
    const auto three = parseRedisAddresses("a:7000,b.example:7001,[::1]:7002");
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1].host, "b.example");
    EXPECT_EQ(three[2].host, "::1");
    EXPECT_EQ(three[2].text(), "[::1]:7002");
    for (const char* bad : {"", "host", "host:", ":6379", "host:0", "host:65536", "host:12a", "a:1,", "a:1,,b:2"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseRedisAddresses(bad), std::invalid_argument);
    }
}

TEST(RedisAddressTest, KeysOfOneWindowShareTheirClusterSlot) {
    EXPECT_EQ(redisKeySlot("123456789"), 12739);  // the cluster's own reference value
    EXPECT_EQ(redisKeySlot("{vollary:1:day:19797}:players"), redisKeySlot("{vollary:1:day:19797}:counts"));
    EXPECT_EQ(redisKeySlot("{vollary:1:day:19797}:points"), redisKeySlot("vollary:1:day:19797"));
    EXPECT_EQ(redisKeySlot("{}x"), redisKeySlot("{}x"));
}

// The fixture's server plus a second, independent one (its own storage object) on the same store.
class SharedRedisTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        secondStorage_ = makeStorage();
        ServerOptions options;
        options.port = 0;
        options.threads = 4;
        options.clock = [this] { return TimePoint(seconds(nowSeconds_.load())); };
        options.log = [](const std::string&) {};
        second_ = std::make_unique<RankingServer>(*secondStorage_, options);
        secondPort_ = second_->start();
    }
    void TearDown() override {
        second_.reset();
        secondStorage_.reset();
        ServerTest::TearDown();
    }
    Reply rankingThroughSecond(const std::string& board, const std::string& token) {
        std::swap(port_, secondPort_);
        Reply r = ranking(board, token);
        std::swap(port_, secondPort_);
        return r;
    }

    std::unique_ptr<RankingStorage> secondStorage_;
    std::unique_ptr<RankingServer> second_;
    int secondPort_ = 0;
};

TEST_P(SharedRedisTest, TwoServersOnOneStoreServeTheSameRankings) {
    score("a", "Ann", 30);
    EXPECT_EQ(rows(rankingThroughSecond("global", "a")), (Rows{{1, "Ann", 30}}));
    std::swap(port_, secondPort_);
    score("b", "Bob", 40);
    setName("a", "Anna");
    std::swap(port_, secondPort_);
    score("c", "Cid", 40);
    for (const char* board : {"global", "day", "week"}) {
        SCOPED_TRACE(board);
        const Rows want{{1, "Bob", 40}, {1, "Cid", 40}, {2, "Anna", 30}};
        EXPECT_EQ(rows(ranking(board, "a")), want);
        EXPECT_EQ(rows(rankingThroughSecond(board, "a")), want);
        EXPECT_EQ(rankingThroughSecond(board, "c").body.at("my_position"), 1);
    }
}

TEST_P(SharedRedisTest, PostsThroughBothServersAtOnceAreAllCounted) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", t % 2 ? port_ : secondPort_);
            for (int i = 0; i < 25; ++i) {
                const auto res = client.Get(("/game/score/1?token=p" + std::to_string(t * 25 + i) +
                                             "&points=" + std::to_string(t * 25 + i) + "&mode=Arcade")
                                                .c_str());
                if (!res || res->status != 200) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(storage_->resultCounts(1).all, 100);
    EXPECT_EQ(secondStorage_->resultCounts(1).ranked, 100);
    EXPECT_EQ(rankingThroughSecond("global", "p0").body.at("my_position"), 100);
    EXPECT_EQ(ranking("day", "p99").body.at("my_position"), 1);
}

TEST_P(SharedRedisTest, DayAndWeekWindowsExpireADayAfterTheyEnd) {
    auto& redis = dynamic_cast<RedisRankingStorage&>(*storage_);
    const TimePoint now = at(year(2024) / 3 / 15, 18);  // a Friday, 18:00
    setNow(now);
    score("a", "Ann", 10);
    auto ttl = [&](Board board) {
        const auto keys = redis.windowKeys(1, board, now);
        std::vector<long long> out;
        for (const auto& key : keys) out.push_back(redis.client().run(RedisCommand::of({"TTL", key}, key)).integer);
        return out;
    };
    const long long day = 6 * 3600 + 24 * 3600;              // to midnight, then a day more
    const long long week = (2 * 24 + 6) * 3600 + 24 * 3600;  // to Monday 00:00, then a day more
    for (long long t : ttl(Board::Day)) EXPECT_NEAR(t, day, 60);
    for (long long t : ttl(Board::Week)) EXPECT_NEAR(t, week, 60);
    for (long long t : ttl(Board::Global)) EXPECT_EQ(t, -1);  // kept for good
    // A later post keeps the window's end, not a day from now.
    setNow(now + hours(3));
    score("b", "Bob", 20);
    for (long long t : ttl(Board::Day)) EXPECT_NEAR(t, day - 3 * 3600, 60);
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedRedisTest, ::testing::Values(Backend::Redis, Backend::RedisCluster),
                         backendName);

// A single private Redis that the tests stop, kill and freeze.
class RedisFailureTest : public ServerTest {
protected:
    // A request with a generous client deadline, timed; status 0 when no reply came at all.
    std::pair<int, milliseconds> timed(const std::string& target) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(30, 0);
        const auto start = steady_clock::now();
        const auto res = client.Get(target.c_str());
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        if (!res) return {0, took};
        EXPECT_EQ(json::parse(res->body, nullptr, false).value("status", 0), res->status == 200 ? 0 : -1) << res->body;
        return {res->status, took};
    }
    const std::string post_ = "/game/score/1?token=a&name=Ann&points=5&mode=Arcade";
    const std::string read_ = "/game/ranking/global/1?token=a";
};

TEST_P(RedisFailureTest, AnsweredPostsSurviveACrashOfRedis) {
    // With "always" Redis has the write in its file before it answers, even while an earlier flush to
    // disk is still running (which "everysec" may wait out for up to two seconds).
    server_.reset();
    storage_.reset();
    redis_ = std::make_unique<vollary::testing::RedisProcess>(dir_ / "redis-always",
                                                              std::vector<std::string>{"--appendfsync", "always"});
    startServer({1});
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(score("p" + std::to_string(i), "P", i).status, 200);
    redis_->crash();
    redis_->start();
    const Reply r = ranking("global", "p1");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.at("my_position"), 20);
    EXPECT_EQ(storage_->resultCounts(1).all, 20);
}

TEST_P(RedisFailureTest, AStoppedRedisGives503AtOnceAndServiceResumesWhenItIsBack) {
    ASSERT_EQ(timed(post_).first, 200);
    redis_->stop();
    for (const auto& target : {post_, read_, std::string("/user/name/1/a?name=Ann"), std::string("/health")}) {
        SCOPED_TRACE(target);
        const auto [status, took] = timed(target);
        EXPECT_EQ(status, 503);
        EXPECT_LT(took, seconds(5));
    }
    redis_->start();
    EXPECT_EQ(timed(post_).first, 200);
    EXPECT_EQ(timed(read_).first, 200);
    EXPECT_EQ(timed("/health").first, 200);
}

TEST_P(RedisFailureTest, AFrozenRedisGives503WithinTheTimeOut) {
    ASSERT_EQ(timed(read_).first, 200);
    redis_->pause();
    for (const auto& target : {post_, read_}) {
        SCOPED_TRACE(target);
        const auto [status, took] = timed(target);
        EXPECT_EQ(status, 503);
        // One command's time-out (2 s) and a connection's (1 s), with room for a loaded machine.
        EXPECT_LT(took, seconds(8));
    }
    redis_->resume();
    // The frozen connections were dropped; fresh ones serve at once.
    EXPECT_EQ(timed(read_).first, 200);
    EXPECT_EQ(timed(post_).first, 200);
}

TEST_P(RedisFailureTest, UnderLoadARestartOfRedisGivesOnly503sAndThenServiceAgain) {
    std::atomic<bool> done{false};
    std::atomic<int> ok{0}, unavailable{0}, other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port_);
            client.set_read_timeout(30, 0);
            for (int i = 0; !done; ++i) {
                const std::string target = i % 2 ? "/game/ranking/day/1?token=t" + std::to_string(t)
                                                 : "/game/score/1?token=t" + std::to_string(t) +
                                                       "&points=" + std::to_string(i) + "&mode=Arcade";
                const auto res = client.Get(target.c_str());
                if (res && res->status == 200) ++ok;
                else if (res && res->status == 503) ++unavailable;
                else ++other;
            }
        });
    }
    auto waitFor = [](const std::atomic<int>& counter, int atLeast) {
        const auto end = steady_clock::now() + seconds(60);
        while (counter < atLeast && steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(5));
        return counter >= atLeast;
    };
    EXPECT_TRUE(waitFor(ok, 50));
    redis_->stop();
    EXPECT_TRUE(waitFor(unavailable, 50));
    redis_->start();
    const int before = ok;
    EXPECT_TRUE(waitFor(ok, before + 200));
    done = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(other, 0);
    // Each player's best is in all the same.
    const Reply r = ranking("day", "t0");
    EXPECT_EQ(r.status, 200);
    EXPECT_GE(r.body.at("my_position"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RedisFailureTest, ::testing::Values(Backend::Redis), backendName);

// A cluster node that goes down fails the requests it serves with 503, and the cluster serves again
// once the node is back.
class RedisClusterFailureTest : public RedisFailureTest {};

TEST_P(RedisClusterFailureTest, ANodeDownGives503AndTheClusterServesAgainWhenItIsBack) {
    for (int i = 0; i < 30; ++i) ASSERT_EQ(score("p" + std::to_string(i), "P", i).status, 200);
    // The game's player data lives on one node; stop that one so that every request needs it.
    const int slot = redisKeySlot("{vollary:1}:ids");
    std::size_t owner = cluster_->size();
    for (std::size_t n = 0; n < cluster_->size(); ++n) {
        // A node counts only the keys it holds.
        const auto reply = vollary::testing::redisInlineCommand(cluster_->node(n).port(),
                                                                "CLUSTER COUNTKEYSINSLOT " + std::to_string(slot));
        if (reply.rfind(":0", 0) != 0 && reply.rfind(":", 0) == 0) owner = n;
    }
    ASSERT_LT(owner, cluster_->size());
    cluster_->node(owner).stop();
    for (const auto& target : {post_, read_}) {
        SCOPED_TRACE(target);
        const auto [status, took] = timed(target);
        EXPECT_EQ(status, 503);
        EXPECT_LT(took, seconds(8));
    }
    cluster_->node(owner).start();
    ASSERT_TRUE(cluster_->waitHealthy());
    // The server finds its way back by itself; allow the cluster a moment to settle its view.
    int status = 0;
    for (auto end = steady_clock::now() + seconds(30); steady_clock::now() < end;) {
        status = timed(read_).first;
        if (status == 200) break;
        std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(ranking("global", "p0").body.at("my_position"), 30);
    EXPECT_EQ(timed(post_).first, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, RedisClusterFailureTest, ::testing::Values(Backend::RedisCluster), backendName);

}  // namespace
}  // namespace vollary::server::testing
