#pragma once
// A small blocking Redis client over hiredis for the ranking storage: a pool of connections per node,
// pipelines, Lua scripts by digest, and, given several seeds, a cluster whose slot map it learns and
// whose MOVED and ASK redirects it follows. Every call is safe from several threads at once.
//
// Failures of the store itself (refused, unreachable, timed out, loading, cluster down) throw
// StorageUnavailable; the next call tries again, so service resumes by itself once Redis is back.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/ranking_storage.h"

struct redisContext;

namespace vollary::server {

struct RedisAddress {
    std::string host;
    int port = 6379;
    std::string text() const;
};

// "HOST:PORT[,HOST:PORT...]"; a bracketed IPv6 host is allowed. Throws std::invalid_argument.
std::vector<RedisAddress> parseRedisAddresses(const std::string& list);

struct RedisOptions {
    std::vector<RedisAddress> seeds;  // several seeds: a cluster
    std::chrono::milliseconds connectTimeout{1000};
    std::chrono::milliseconds commandTimeout{2000};
    std::size_t maxIdlePerNode = 64;
    // Sent with AUTH on every new connection when set; never logged.
    std::string user;
    std::string password;
};

struct RedisReply {
    enum class Type { Nil, Integer, Text, Status, Array, Error };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text;  // bulk text, status or error message
    std::vector<RedisReply> elements;

    bool isNil() const { return type == Type::Nil; }
    bool isError() const { return type == Type::Error; }
    // An integer reply, or a bulk text holding one.
    long long asInteger() const;
};

// A Lua script, sent by digest and loaded on a node the first time that node lacks it.
class RedisScript {
public:
    explicit RedisScript(std::string body);
    const std::string& body() const { return body_; }
    const std::string& sha() const { return sha_; }

private:
    std::string body_;
    std::string sha_;
};

struct RedisCommand {
    std::vector<std::string> args;
    std::string key;                      // routes the command in a cluster; empty for keyless commands
    const RedisScript* script = nullptr;  // args are then: numkeys, keys..., values...

    static RedisCommand of(std::vector<std::string> args, std::string key = {});
    static RedisCommand eval(const RedisScript& script, std::vector<std::string> keys, std::vector<std::string> values);
};

// The cluster slot of a key, from its hash tag when it has one.
int redisKeySlot(std::string_view key);

class RedisClient {
public:
    explicit RedisClient(RedisOptions options);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    bool clustered() const { return cluster_; }

    // Runs the commands, pipelined per node, and returns their replies in order. Error replies other than
    // redirects and unavailability come back as Type::Error for the caller to judge.
    std::vector<RedisReply> run(std::vector<RedisCommand> commands);
    RedisReply run(RedisCommand command);

    // The same command on every primary node (cluster) or the one node; for checks and tests.
    std::vector<RedisReply> runOnEveryNode(const std::vector<std::string>& args);

private:
    struct Node;
    struct Connection;

    Node& nodeAt(const std::string& host, int port);
    Connection acquire(Node& node);
    void release(Connection connection);
    Node& route(const RedisCommand& command);
    void refreshSlots();
    void markStale();
    void dropIdle(Node& node);
    std::vector<Node*> primaries();

    RedisOptions options_;
    bool cluster_ = false;
    std::shared_mutex topologyMutex_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::array<Node*, 16384> slots_{};
    bool stale_ = true;
    std::chrono::steady_clock::time_point lastRefresh_{};
    std::mutex refreshMutex_;
};

}  // namespace vollary::server
