/*
 * Fixtures and helpers for tests that talk to a real server over HTTP. ServerTest opens the store
 * its Backend parameter names, starts a server on it and sends requests through get(), which
 * setName(), score() and ranking() build on; rows() and positions() reduce a reply to values that
 * compare easily. The server takes its time from nowSeconds_, so setNow() moves it across days and
 * weeks without waiting. The server works on the storage object, so storage is created first and
 * destroyed last. RankingFileTest offers just a file path, with no server.
 */
#pragma once
// An in-process ranking server on a free loopback port, with a clock the test sets, over a fresh store:
// an SQLite file, a private Redis or a private three-node Redis cluster. The protocol suites run on each.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/ranking_server.h"
#include "server/redis_ranking_storage.h"
#include "server/sqlite_ranking_storage.h"
#include "tests/support/redis_process.h"

namespace vollary::server::testing {

using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

// The time is UTC. Left out, it is noon, well clear of both ends of the day.
inline TimePoint at(std::chrono::year_month_day day, int hour = 12, int minute = 0, int second = 0) {
    return std::chrono::sys_days(day) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

// Percent-encodes a query component the way the game's client does.
inline std::string encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would make c >> 4 a negative index. Byte C3
    // gives hex[12] and hex[3], so "%C3".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The counter separates calls within one process, and the random number separates processes
// running at the same time. Removing the directory is left to the caller.
inline std::filesystem::path freshDirectory() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vollary-server-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

// An arcade result on 2024-03-15, the day the store tests keep to.
inline ScoreRecord arcadeResult(std::string token, std::int64_t points,
                                std::optional<std::string> name = std::nullopt) {
    ScoreRecord r;
    r.token = std::move(token);
    r.name = std::move(name);
    r.points = points;
    r.mode = "Arcade";
    r.at = at(std::chrono::year(2024) / 3 / 15);
    return r;
}

// A ranking file's path in a fresh directory of its own, removed with everything beside it.
class RankingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshDirectory();
        // Only the path is set; no file exists there yet.
        file_ = dir_ / "ranking.db";
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    std::filesystem::path file_;
};

enum class Backend { Sqlite, Redis, RedisCluster };

// The result becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and needs each name to be different.
inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    switch (info.param) {
        case Backend::Sqlite:
            return "Sqlite";
        case Backend::Redis:
            return "Redis";
        case Backend::RedisCluster:
            return "RedisCluster";
    }
    return "Unknown";
}

// Every backend the protocol suites run on.
inline auto allBackends() { return ::testing::Values(Backend::Sqlite, Backend::Redis, Backend::RedisCluster); }

// Malformed seeds throw std::invalid_argument while being parsed. Log lines are discarded.
inline RedisStorageOptions redisStorageOptions(const std::string& seeds) {
    RedisStorageOptions options;
    options.redis.seeds = parseRedisAddresses(seeds);
    options.log = [](const std::string&) {};
    return options;
}

// A status of 0 means that no reply came. The body is a discarded JSON value when the text could
// not be parsed.
struct Reply {
    int status = 0;
    json body;
    std::string contentType;
};

class ServerTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        dir_ = freshDirectory();
        if (GetParam() != Backend::Sqlite) {
            // Skipping returns from this SetUp with no server or storage made, so a derived
            // fixture must check IsSkipped() before using them. TearDown still runs and copes with
            // the null pointers.
            if (!vollary::testing::redisServerProgram()) GTEST_SKIP() << "redis-server is not installed";
            if (GetParam() == Backend::Redis) redis_ = std::make_unique<vollary::testing::RedisProcess>(dir_ / "redis");
            else cluster_ = std::make_unique<vollary::testing::RedisCluster>(dir_ / "cluster");
        }
        // Redis must be up by now, because the storage made here asks it for its address.
        startServer({1});
    }
    // Goes from user to used: the server works on the storage, the storage on Redis, and Redis on
    // files in dir_, which is therefore removed last.
    void TearDown() override {
        server_.reset();
        storage_.reset();
        redis_.reset();
        cluster_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Where a Redis backend's store is: one address, or the cluster's seeds.
    std::string redisSeeds() const { return redis_ ? redis_->address() : cluster_ ? cluster_->seedList() : ""; }

    // Each call makes a new object on the same store, so a restarted or second server sees what
    // was recorded before.
    std::unique_ptr<RankingStorage> makeStorage() {
        if (GetParam() == Backend::Sqlite) return std::make_unique<SqliteRankingStorage>(dir_ / "ranking.db");
        return std::make_unique<RedisRankingStorage>(redisStorageOptions(redisSeeds()));
    }

    void startServer(std::set<int> games) {
        // The old server goes before the storage it uses, and that storage before a new one opens
        // the same store.
        server_.reset();
        storage_.reset();
        storage_ = makeStorage();
        ServerOptions options;
        // Port 0 lets the system choose a free port, which start() returns, so tests running side
        // by side do not collide.
        options.port = 0;
        options.games = std::move(games);
        options.threads = 8;
        options.logRequests = true;
        options.clock = [this] { return TimePoint(std::chrono::seconds(nowSeconds_.load())); };
        // Called from the server's threads while the test may be reading log_, hence the lock.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        server_ = std::make_unique<RankingServer>(*storage_, options);
        port_ = server_->start();
    }

    // Fractions of a second are cut off, as the clock counts whole seconds.
    void setNow(TimePoint t) {
        nowSeconds_ = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    }

    Reply get(const std::string& target) {
        httplib::Client client("127.0.0.1", port_);
        // Targets arrive already percent-encoded and must go out as written, without a second
        // encoding.
        client.set_url_encode(false);
        auto res = client.Get(target.c_str());
        Reply r;
        if (!res) {
            // ADD_FAILURE marks the test failed but does not end it. The caller gets status 0 and
            // a null body, on which body.at() throws.
            ADD_FAILURE() << "no reply to " << target << ": " << httplib::to_string(res.error());
            return r;
        }
        r.status = res->status;
        r.contentType = res->get_header_value("Content-Type");
        // With exceptions off, a reply that is not JSON can still be checked by its status and
        // content type.
        r.body = json::parse(res->body, nullptr, false);
        return r;
    }

    Reply setName(const std::string& token, const std::string& name, int game = 1) {
        return get("/user/name/" + std::to_string(game) + "/" + encode(token) + "?name=" + encode(name));
    }
    // The score request as the game writes it; mode left out when empty-optional.
    Reply score(const std::string& token, const std::string& name, std::int64_t points,
                std::optional<std::string> mode = std::string("Arcade"), int game = 1,
                const std::string& os = "android") {
        std::string q = "/game/score/" + std::to_string(game) + "?token=" + encode(token) + "&name=" + encode(name) +
                        "&points=" + std::to_string(points) + "&os=" + encode(os);
        // Only nullopt leaves the parameter out; any string is sent as the mode.
        if (mode) q += "&mode=" + encode(*mode);
        q += "&dead=True&stage=";
        return get(q);
    }
    // The token says whose position and neighbours the reply holds.
    Reply ranking(const std::string& board, const std::string& token, int game = 1) {
        return get("/game/ranking/" + board + "/" + std::to_string(game) + "?token=" + encode(token));
    }

    // (position, name, points) of each row, for compact expectations.
    static std::vector<std::tuple<int, std::string, int>> rows(const Reply& r) {
        std::vector<std::tuple<int, std::string, int>> out;
        // at() throws when a key is missing, so a malformed reply fails the test instead of
        // passing as default values.
        for (const auto& row : r.body.at("ranking"))
            out.emplace_back(row.at("position").get<int>(), row.at("name").get<std::string>(),
                             row.at("points").get<int>());
        return out;
    }
    static std::vector<int> positions(const Reply& r) {
        std::vector<int> out;
        for (const auto& row : r.body.at("ranking")) out.push_back(row.at("position").get<int>());
        return out;
    }

    std::vector<std::string> logLines() {
        // Returns a copy made under the lock, so the caller can go through it while the server
        // adds lines.
        std::lock_guard lock(logMutex_);
        return log_;
    }
    // The server logs a request after its reply has gone out: wait until `n` lines are in, with a
    // deadline generous enough for a loaded machine.
    std::vector<std::string> logLinesAtLeast(size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            auto lines = logLines();
            if (lines.size() >= n) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Past the deadline the lines so far are returned, possibly fewer than n, and the caller's
        // own check has to notice.
        return logLines();
    }

    std::filesystem::path dir_;
    // Set for Backend::Redis only, as cluster_ is for RedisCluster; with SQLite both stay null.
    std::unique_ptr<vollary::testing::RedisProcess> redis_;
    std::unique_ptr<vollary::testing::RedisCluster> cluster_;
    std::unique_ptr<RankingStorage> storage_;
    std::unique_ptr<RankingServer> server_;
    int port_ = 0;
    // Starts at noon UTC on Friday 2024-03-15. It is atomic because the test sets it while server
    // threads read it.
    std::atomic<std::int64_t> nowSeconds_{
        std::chrono::duration_cast<std::chrono::seconds>(at(std::chrono::year(2024) / 3 / 15).time_since_epoch())
            .count()};
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace vollary::server::testing
