/*
 * Sends Redis commands through hiredis, to one server or to a cluster, and copies the replies into
 * values that own their memory. A batch given to run() is split by key slot into one pipeline per
 * node, and whatever a node redirects or asks to have repeated goes into another round. Nodes keep
 * pools of idle connections; a connection is borrowed with acquire() and must end in release() or
 * redisFree(). topologyMutex_ guards the node list, the slot map and its stale flag, and each
 * node's own mutex guards its pool. Failures mark the slot map stale, and the next call rebuilds
 * it before routing.
 */
#include "server/redis_client.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <thread>

namespace vollary::server {
namespace {

// Fixed by the Redis Cluster protocol; it is also the length of the slot map.
constexpr int kSlots = 16384;
// Redirects settle within a few rounds even while slots migrate; more means the cluster is in trouble.
constexpr int kMaxRounds = 6;
// A cluster whose node failed is asked for its slot map again, but not more often than this.
constexpr auto kRefreshInterval = std::chrono::milliseconds(200);

// Splits into whole seconds and the rest in microseconds: 1500 ms gives tv_sec 1 and tv_usec
// 500000.
timeval toTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Copies the reply tree recursively, so the caller still owns r and can free it right after. Text
// is taken by length, which keeps zero bytes inside values. A null pointer, a nil and reply types
// not listed here leave the result as default-constructed.
RedisReply convert(const redisReply* r) {
    RedisReply out;
    if (!r) return out;
    switch (r->type) {
        case REDIS_REPLY_STRING:
            out.type = RedisReply::Type::Text;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.type = RedisReply::Type::Status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = RedisReply::Type::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            out.elements.reserve(r->elements);
            for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
            break;
        default:
            break;
    }
    return out;
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Error replies that mean "not now" rather than "wrong": the store is starting, failing over or full.
bool meansUnavailable(const std::string& error) {
    // Matching the prefix is enough because Redis puts the error code first and free text after
    // it.
    for (std::string_view p :
         {"CLUSTERDOWN", "LOADING", "MASTERDOWN", "READONLY", "BUSY", "OOM", "NOREPLICAS", "MISCONF", "TRYAGAIN"})
        if (startsWith(error, p)) return true;
    return false;
}

// "MOVED 3999 127.0.0.1:6381" or "ASK ...": the slot and the node to ask.
bool parseRedirect(const std::string& error, std::string& host, int& port) {
    const auto space = error.rfind(' ');
    const auto colon = error.rfind(':');
    if (space == std::string::npos || colon == std::string::npos || colon < space) return false;
    host = error.substr(space + 1, colon - space - 1);
    try {
        port = std::stoi(error.substr(colon + 1));
    } catch (...) {
        return false;
    }
    return true;
}

// Tells a dropped connection from other failures. A timeout gives false: the node may still be
// working on the command, so run() must not take it for an idle connection that had died.
bool closedByPeer(const redisContext* c) {
    if (c->err == REDIS_ERR_EOF) return true;
    const std::string why = c->errstr;
    return c->err == REDIS_ERR_IO &&
           (why.find("reset") != std::string::npos || why.find("Broken pipe") != std::string::npos);
}

// The CRC that Redis Cluster hashes keys with: polynomial 0x1021, start value 0, high bit first.
// "123456789" gives 0x31C3. A different variant would compute slots the nodes don't agree with.
std::uint16_t crc16(std::string_view data) {
    std::uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= static_cast<std::uint16_t>(c << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
    }
    return crc;
}

// SHA-1, only to name scripts by the digest Redis itself gives them.
std::string sha1Hex(const std::string& text) {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string msg = text;
    const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
    // Padding: one 0x80 byte, zeros up to 56 modulo 64, then the bit length in 8 big-endian bytes.
    // A 3-byte text fills one 64-byte block; a 56-byte text no longer has room for the length and
    // takes two.
    msg += static_cast<char>(0x80);
    while (msg.size() % 64 != 56) msg += '\0';
    for (int i = 7; i >= 0; --i) msg += static_cast<char>((bits >> (i * 8)) & 0xFF);
    auto rol = [](std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    for (std::size_t chunk = 0; chunk < msg.size(); chunk += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = (static_cast<std::uint32_t>(static_cast<unsigned char>(msg[chunk + 4 * i])) << 24) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(msg[chunk + 4 * i + 1])) << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(msg[chunk + 4 * i + 2])) << 8) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(msg[chunk + 4 * i + 3]));
        for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else f = b ^ c ^ d, k = 0xCA62C1D6;
            const std::uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rol(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    // Five words of 8 hex digits make 40 characters, plus the terminating zero. Digits are lower
    // case, as Redis writes its digests.
    char out[41];
    std::snprintf(out, sizeof out, "%08x%08x%08x%08x%08x", h[0], h[1], h[2], h[3], h[4]);
    return out;
}

}  // namespace

// An IPv6 host needs brackets to keep its colons apart from the port's: host ::1 with port 6379
// becomes [::1]:6379.
std::string RedisAddress::text() const {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Splits at commas and throws std::invalid_argument on the first bad item, so a caller gets the
// whole list or nothing.
std::vector<RedisAddress> parseRedisAddresses(const std::string& list) {
    std::vector<RedisAddress> out;
    std::size_t start = 0;
    // With <= rather than <, an empty list or a trailing comma still yields one empty item, which
    // is then rejected. For "a:1," start becomes 4, equal to the size.
    while (start <= list.size()) {
        const auto comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto colon = item.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == item.size())
            throw std::invalid_argument("want HOST:PORT, got \"" + item + "\"");
        RedisAddress a;
        a.host = item.substr(0, colon);
        // The brackets are only notation: connecting needs the bare address, and text() adds them
        // again.
        if (a.host.size() > 2 && a.host.front() == '[' && a.host.back() == ']')
            a.host = a.host.substr(1, a.host.size() - 2);
        const std::string port = item.substr(colon + 1);
        // The order matters: at most five characters, digits only, and only then std::stoi, which
        // therefore can neither throw nor overflow.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
            std::stoi(port) > 65535)
            throw std::invalid_argument("bad port in \"" + item + "\"");
        a.port = std::stoi(port);
        out.push_back(std::move(a));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Accepts a number sent as text too, as Redis returns stored values. Text that doesn't parse falls
// through to the same StorageError as a reply of the wrong type.
long long RedisReply::asInteger() const {
    if (type == Type::Integer) return integer;
    if (type == Type::Text) {
        try {
            return std::stoll(text);
        } catch (...) {}
    }
    throw StorageError("redis: expected a number, got \"" + text + "\"");
}

// The digest is taken from body_ because the parameter has been moved from by then; body_ must
// therefore be declared before sha_.
RedisScript::RedisScript(std::string body) : body_(std::move(body)), sha_(sha1Hex(body_)) {}

// The arguments are sent as given. The key serves only to pick the node, so it has to be repeated
// here even though args contains it.
RedisCommand RedisCommand::of(std::vector<std::string> args, std::string key) {
    RedisCommand c;
    c.args = std::move(args);
    c.key = std::move(key);
    return c;
}

// Builds the part after the script: keys {a, b} and value 7 become "2", "a", "b", "7", and run()
// puts EVALSHA and the digest, or EVAL and the body, in front. The command keeps a pointer to the
// script, which must outlive it. Only the first key picks the node, so in a cluster the keys must
// share a slot.
RedisCommand RedisCommand::eval(const RedisScript& script, std::vector<std::string> keys,
                                std::vector<std::string> values) {
    RedisCommand c;
    c.script = &script;
    // Copied before the loop below moves the keys away.
    c.key = keys.empty() ? std::string() : keys.front();
    c.args.reserve(1 + keys.size() + values.size());
    c.args.push_back(std::to_string(keys.size()));
    for (auto& k : keys) c.args.push_back(std::move(k));
    for (auto& v : values) c.args.push_back(std::move(v));
    return c;
}

// Only the text between the first { and the next } is hashed when it isn't empty, so "{u1}:a" and
// "{u1}:b" land in the same slot. With "{}" or no closing brace the whole key counts.
int redisKeySlot(std::string_view key) {
    const auto open = key.find('{');
    if (open != std::string_view::npos) {
        const auto close = key.find('}', open + 1);
        if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
    }
    return crc16(key) % kSlots;
}

// Nodes are added but not removed while the client lives, so a Node pointer stays valid after
// topologyMutex_ is released. Host and port are set before the node is published and stay
// unchanged, so they are read without a lock.
struct RedisClient::Node {
    std::string host;
    int port = 0;
    std::mutex mutex;
    // Connected, logged in and with no replies left to read; guarded by mutex.
    std::vector<redisContext*> idle;
    std::string text() const { return RedisAddress{host, port}.text(); }
};

// A plain handle without a destructor: copying it doesn't duplicate the connection, and dropping
// it leaks the context.
struct RedisClient::Connection {
    Node* node = nullptr;
    redisContext* context = nullptr;
    bool reused = false;  // taken from the pool rather than connected just now
};

RedisClient::RedisClient(RedisOptions options) : options_(std::move(options)) {
    if (options_.seeds.empty()) throw std::invalid_argument("no Redis address");
    // More than one seed is what selects cluster mode; with a single one no slot map is requested
    // and a redirect becomes an error.
    cluster_ = options_.seeds.size() > 1;
    for (const auto& s : options_.seeds) nodeAt(s.host, s.port);
    slots_.fill(nullptr);
}

// Frees pooled connections only; one borrowed at this moment isn't in any pool, so calls must have
// ended first.
RedisClient::~RedisClient() {
    for (auto& n : nodes_)
        for (auto* c : n->idle) redisFree(c);
}

// Finds or adds a node. It takes topologyMutex_ itself, so the caller must not hold it.
RedisClient::Node& RedisClient::nodeAt(const std::string& host, int port) {
    {
        std::shared_lock lock(topologyMutex_);
        for (auto& n : nodes_)
            if (n->host == host && n->port == port) return *n;
    }
    std::unique_lock lock(topologyMutex_);
    // Searched again because another thread may have added the node between the two locks; a
    // duplicate would split its pool and its pipeline.
    for (auto& n : nodes_)
        if (n->host == host && n->port == port) return *n;
    auto node = std::make_unique<Node>();
    node->host = host;
    node->port = port;
    nodes_.push_back(std::move(node));
    return *nodes_.back();
}

// Hands out the most recently pooled connection or opens a new one. The node's mutex is released
// before connecting, so a slow connect doesn't block others returning their connections.
RedisClient::Connection RedisClient::acquire(Node& node) {
    {
        std::lock_guard lock(node.mutex);
        if (!node.idle.empty()) {
            Connection c{&node, node.idle.back(), true};
            node.idle.pop_back();
            return c;
        }
    }
    redisContext* context = redisConnectWithTimeout(node.host.c_str(), node.port, toTimeval(options_.connectTimeout));
    // hiredis can return a context that carries an error; it still has to be freed, after its
    // message is copied.
    if (!context || context->err) {
        const std::string why = context ? context->errstr : "out of memory";
        if (context) redisFree(context);
        dropIdle(node);
        markStale();
        throw StorageUnavailable("redis " + node.text() + ": " + why);
    }
    redisSetTimeout(context, toTimeval(options_.commandTimeout));
    redisEnableKeepAlive(context);
    // A login belongs to the connection, so it is done once here and pooled connections skip it.
    // Without a user name AUTH gets the password alone.
    if (!options_.password.empty()) {
        std::vector<std::string> auth{"AUTH"};
        if (!options_.user.empty()) auth.push_back(options_.user);
        auth.push_back(options_.password);
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (const auto& a : auth) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        auto* raw = static_cast<redisReply*>(
            redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lens.data()));
        const RedisReply reply = convert(raw);
        if (raw) freeReplyObject(raw);
        const std::string why = !raw ? std::string(context->errstr) : reply.text;
        if (!raw || reply.isError()) {
            redisFree(context);
            // A lost connection may work later, but a refused login won't by itself, hence the
            // plain StorageError. refreshSlots() catches only the first kind, so a refusal reaches
            // the caller.
            if (!raw) throw StorageUnavailable("redis " + node.text() + ": " + why);
            throw StorageError("redis " + node.text() + " refused the login: " + why);
        }
    }
    return Connection{&node, context, false};
}

// Call it only after the replies have been read: the next borrower would take a leftover reply for
// its own. A context with an error, or one beyond maxIdlePerNode, is closed instead of pooled.
void RedisClient::release(Connection connection) {
    Node& node = *connection.node;
    if (!connection.context->err) {
        std::lock_guard lock(node.mutex);
        if (node.idle.size() < options_.maxIdlePerNode) {
            node.idle.push_back(connection.context);
            return;
        }
    }
    redisFree(connection.context);
}

// The other idle connections to a node that failed are most likely dead too (a restart): close them all
// rather than fail one request on each later.
void RedisClient::dropIdle(Node& node) {
    // Swapped out under the lock and closed outside it, so closing doesn't hold up other threads.
    std::vector<redisContext*> idle;
    {
        std::lock_guard lock(node.mutex);
        idle.swap(node.idle);
    }
    for (auto* c : idle) redisFree(c);
}

// Only sets the flag; the next refreshSlots() does the work. It locks topologyMutex_ exclusively,
// so it must not be called with that mutex held.
void RedisClient::markStale() {
    if (!cluster_) return;
    std::unique_lock lock(topologyMutex_);
    stale_ = true;
}

// Commands without a key, and everything on a single server, go to the first seed.
RedisClient::Node& RedisClient::route(const RedisCommand& command) {
    if (!cluster_ || command.key.empty()) {
        std::shared_lock lock(topologyMutex_);
        return *nodes_.front();
    }
    const int slot = redisKeySlot(command.key);
    std::shared_lock lock(topologyMutex_);
    if (Node* n = slots_[slot]) return *n;
    // Not yet known: any node answers with a redirect to the right one.
    return *nodes_.front();
}

// Rebuilds the slot map from the first node that gives a usable answer. Threads that waited on
// refreshMutex_ check the flag again afterwards, so one refresh serves them all.
void RedisClient::refreshSlots() {
    if (!cluster_) return;
    std::lock_guard refreshing(refreshMutex_);
    {
        std::shared_lock lock(topologyMutex_);
        if (!stale_ || std::chrono::steady_clock::now() - lastRefresh_ < kRefreshInterval) return;
    }
    // The pointers are copied so that no topology lock is held during network calls; acquire() and
    // nodeAt() may need that lock themselves.
    std::vector<Node*> candidates;
    {
        std::shared_lock lock(topologyMutex_);
        for (auto& n : nodes_) candidates.push_back(n.get());
    }
    for (Node* candidate : candidates) {
        RedisReply map;
        try {
            Connection c = acquire(*candidate);
            auto* raw = static_cast<redisReply*>(redisCommand(c.context, "CLUSTER SLOTS"));
            map = convert(raw);
            if (raw) freeReplyObject(raw);
            release(c);
        } catch (const StorageUnavailable&) {
            continue;
        }
        if (map.type != RedisReply::Type::Array || map.elements.empty()) continue;
        // Starts with null everywhere, so a slot no range covers becomes unknown rather than
        // keeping its former owner.
        std::array<Node*, kSlots> fresh{};
        for (const auto& range : map.elements) {
            // A range is first slot, last slot, then the primary as host and port; replicas may
            // follow and are ignored.
            if (range.elements.size() < 3 || range.elements[2].elements.size() < 2) continue;
            std::string host = range.elements[2].elements[0].text;
            // A node that doesn't know its own host name sends an empty one or "?"; the address it
            // was just reached at stands in.
            if (host.empty() || host == "?") host = candidate->host;
            Node& owner = nodeAt(host, static_cast<int>(range.elements[2].elements[1].integer));
            // Clamped so that a range outside 0..16383 can't index past the array.
            const auto first = std::clamp<long long>(range.elements[0].integer, 0, kSlots - 1);
            const auto last = std::clamp<long long>(range.elements[1].integer, 0, kSlots - 1);
            for (long long s = first; s <= last; ++s) fresh[static_cast<std::size_t>(s)] = &owner;
        }
        std::unique_lock lock(topologyMutex_);
        slots_ = fresh;
        stale_ = false;
        lastRefresh_ = std::chrono::steady_clock::now();
        return;
    }
    // No node answered: the map stays as it was and stale, but the time is noted, so the next
    // attempt waits out kRefreshInterval.
    std::unique_lock lock(topologyMutex_);
    lastRefresh_ = std::chrono::steady_clock::now();
}

// Collects the distinct owners in slot order. A cluster map without an owner throws rather than
// returning an empty list, which would look like success to a caller looping over it.
std::vector<RedisClient::Node*> RedisClient::primaries() {
    refreshSlots();
    std::vector<Node*> out;
    std::shared_lock lock(topologyMutex_);
    if (!cluster_) return {nodes_.front().get()};
    for (Node* n : slots_)
        if (n && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    if (out.empty()) throw StorageUnavailable("redis cluster: no slot map");
    return out;
}

// Replies come back in the order of the commands, whichever nodes answered. All bookkeeping is by
// command index: pending is what this round sends, askTarget a one-time detour to another node,
// and asEval marks scripts to be sent in full.
std::vector<RedisReply> RedisClient::run(std::vector<RedisCommand> commands) {
    std::vector<RedisReply> replies(commands.size());
    std::vector<std::size_t> pending(commands.size());
    for (std::size_t i = 0; i < pending.size(); ++i) pending[i] = i;
    std::vector<Node*> askTarget(commands.size(), nullptr);
    std::vector<bool> asEval(commands.size(), false);

    for (int round = 0; round < kMaxRounds && !pending.empty(); ++round) {
        refreshSlots();
        // One pipeline per node, in the commands' order.
        std::map<Node*, std::vector<std::size_t>> groups;
        // The map is sorted by pointer; this list keeps nodes in order of first use.
        std::vector<Node*> order;
        for (std::size_t i : pending) {
            Node* n = askTarget[i] ? askTarget[i] : &route(commands[i]);
            if (!groups.count(n)) order.push_back(n);
            groups[n].push_back(i);
        }
        std::vector<std::size_t> again;
        bool waitBeforeRetry = false;
        for (Node* node : order) {
            const auto& group = groups[node];
            Connection c = acquire(*node);
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            auto append = [&](const std::vector<std::string>& args) {
                argv.clear();
                lens.clear();
                for (const auto& a : args) {
                    argv.push_back(a.data());
                    lens.push_back(a.size());
                }
                // hiredis copies the arguments into its output buffer, so argv and lens can be
                // reused at once. The pipeline goes out with the first redisGetReply().
                redisAppendCommandArgv(c.context, static_cast<int>(argv.size()), argv.data(), lens.data());
            };
            for (std::size_t i : group) {
                // ASKING covers just the next command on the same connection, so it goes directly
                // before it and adds one reply to read.
                if (askTarget[i]) append({"ASKING"});
                const RedisCommand& cmd = commands[i];
                if (cmd.script) {
                    std::vector<std::string> args;
                    args.reserve(cmd.args.size() + 2);
                    args.push_back(asEval[i] ? "EVAL" : "EVALSHA");
                    args.push_back(asEval[i] ? cmd.script->body() : cmd.script->sha());
                    args.insert(args.end(), cmd.args.begin(), cmd.args.end());
                    append(args);
                } else {
                    append(cmd.args);
                }
            }
            // A connection left with unread replies is never handed out again.
            bool anyReply = false;
            bool resend = false;
            try {
                for (std::size_t i : group) {
                    const int replyCount = askTarget[i] ? 2 : 1;
                    for (int k = 0; k < replyCount; ++k) {
                        void* raw = nullptr;
                        if (redisGetReply(c.context, &raw) != REDIS_OK) {
                            const std::string why = c.context->errstr;
                            // A pooled connection that the peer closed while it sat idle (Redis restarted):
                            // nothing was read from it, so the group goes again on a fresh connection.
                            if (c.reused && !anyReply && closedByPeer(c.context)) {
                                resend = true;
                                break;
                            }
                            throw StorageUnavailable("redis " + node->text() + ": " +
                                                     (why.empty() ? "connection lost" : why));
                        }
                        anyReply = true;
                        RedisReply reply = convert(static_cast<redisReply*>(raw));
                        freeReplyObject(raw);
                        if (k + 1 < replyCount) continue;  // the ASKING acknowledgement
                        // An ASK redirect holds for one command and doesn't move the slot, so a
                        // further try is routed by the map again.
                        askTarget[i] = nullptr;
                        if (reply.isError()) {
                            std::string host;
                            int port = 0;
                            // The node hasn't cached this script. EVAL sends the body and caches
                            // it there; since asEval is then set, a second NOSCRIPT isn't retried.
                            if (startsWith(reply.text, "NOSCRIPT") && commands[i].script && !asEval[i]) {
                                asEval[i] = true;
                                again.push_back(i);
                                continue;
                            }
                            if ((startsWith(reply.text, "MOVED ") || startsWith(reply.text, "ASK ")) &&
                                parseRedirect(reply.text, host, port)) {
                                if (!cluster_)
                                    throw StorageError("redis " + node->text() +
                                                       " is part of a cluster: give all its nodes with --redis");
                                Node& target = nodeAt(host, port);
                                if (startsWith(reply.text, "ASK ")) {
                                    askTarget[i] = &target;
                                } else {
                                    // MOVED is lasting: correcting this slot sends the next round
                                    // to the right node even if the full refresh is held back by
                                    // its interval.
                                    std::unique_lock lock(topologyMutex_);
                                    slots_[static_cast<std::size_t>(redisKeySlot(commands[i].key))] = &target;
                                    stale_ = true;
                                }
                                again.push_back(i);
                                continue;
                            }
                            // Keys of a migrating slot are split between two nodes for now. Caught
                            // before meansUnavailable(), which would turn it into a failure.
                            if (startsWith(reply.text, "TRYAGAIN")) {
                                waitBeforeRetry = true;
                                again.push_back(i);
                                continue;
                            }
                            if (meansUnavailable(reply.text)) {
                                throw StorageUnavailable("redis " + node->text() + ": " + reply.text);
                            }
                        }
                        // Other error replies, such as a wrong type, are handed to the caller as
                        // replies, not thrown.
                        replies[i] = std::move(reply);
                    }
                    if (resend) break;
                }
            } catch (...) {
                // Whatever was thrown, replies may still be unread, so the connection is closed
                // and not released.
                redisFree(c.context);
                dropIdle(*node);
                markStale();
                throw;
            }
            if (resend) {
                redisFree(c.context);
                dropIdle(*node);
                // No reply was read, so none of this group is in the list yet and the whole group
                // can be added without duplicates. The retry uses up a round.
                again.insert(again.end(), group.begin(), group.end());
                continue;
            }
            release(c);
        }
        // Restores the commands' order, since groups are appended node by node: 0 and 2 from one
        // node and 1 from another arrive as 0, 2, 1.
        std::sort(again.begin(), again.end());
        pending.swap(again);
        if (waitBeforeRetry) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!pending.empty()) throw StorageUnavailable("redis: redirects did not settle");
    return replies;
}

// One command gives exactly one reply or an exception, so front() exists.
RedisReply RedisClient::run(RedisCommand command) {
    std::vector<RedisCommand> one;
    one.push_back(std::move(command));
    return std::move(run(std::move(one)).front());
}

// Asks the primaries one after another. Unlike run() it follows no redirects and returns error
// replies as they are; a lost connection throws, dropping the replies gathered so far.
std::vector<RedisReply> RedisClient::runOnEveryNode(const std::vector<std::string>& args) {
    std::vector<RedisReply> out;
    for (Node* node : primaries()) {
        Connection c = acquire(*node);
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        auto* raw = static_cast<redisReply*>(
            redisCommandArgv(c.context, static_cast<int>(argv.size()), argv.data(), lens.data()));
        if (!raw) {
            const std::string why = c.context->errstr;
            redisFree(c.context);
            dropIdle(*node);
            markStale();
            throw StorageUnavailable("redis " + node->text() + ": " + why);
        }
        out.push_back(convert(raw));
        freeReplyObject(raw);
        release(c);
    }
    return out;
}

}  // namespace vollary::server
