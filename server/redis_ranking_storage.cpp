#include "server/redis_ranking_storage.h"

#include <cstdio>
#include <unordered_map>

namespace vollary::server {
namespace {

// `player(K, A)`: K the keys ids, info, next player number, counters, result stream; A the values
// token, has name, name, has os, os, result kind (0 none, 1 kept, 2 ranked), points, has mode, mode, dead,
// stage, time, stream length. Returns the player's number; a new player takes the next one, so numbers
// follow registration order.
constexpr const char* kPlayerBody = R"lua(
local function player(K, A)
  local id = redis.call('HGET', K[1], A[1])
  if not id then
    id = tostring(redis.call('INCR', K[3]))
    redis.call('HSET', K[1], A[1], id)
    redis.call('HSET', K[2], 'n' .. id, A[3], 'o' .. id, A[4] == '1' and A[5] or 'undefined')
  else
    if A[2] == '1' then redis.call('HSET', K[2], 'n' .. id, A[3]) end
    if A[4] == '1' then redis.call('HSET', K[2], 'o' .. id, A[5]) end
  end
  if A[6] ~= '0' then
    redis.call('HINCRBY', K[4], 'all', 1)
    if A[6] == '2' then redis.call('HINCRBY', K[4], 'ranked', 1) end
    local fields = {'player', id, 'points', A[7], 'dead', A[10], 'stage', A[11], 'at', A[12]}
    if A[8] == '1' then table.insert(fields, 'mode'); table.insert(fields, A[9]) end
    if A[4] == '1' then table.insert(fields, 'os'); table.insert(fields, A[5]) end
    redis.call('XADD', K[5], 'MAXLEN', '~', A[13], '*', unpack(fields))
  end
  return id
end
)lua";

// `post(players, points, counts, member, new, ttl)`: one window's best-of (a lower or equal result changes
// nothing), its time to live refreshed (0: for ever). Scores are stored negated so that ascending order is
// points down, then member (the zero-padded player number) up: among equals, who registered first.
constexpr const char* kPostBody = R"lua(
local function post(players, points, counts, member, new, ttl)
  local old = redis.call('ZSCORE', players, member)
  if old then
    old = -tonumber(old)
    if old >= new then return 0 end
    local was = string.format('%d', old)
    if redis.call('HINCRBY', counts, was, -1) <= 0 then
      redis.call('HDEL', counts, was)
      redis.call('ZREM', points, was)
    end
  end
  local now = string.format('%d', new)
  redis.call('ZADD', players, string.format('%d', -new), member)
  if redis.call('HINCRBY', counts, now, 1) == 1 then redis.call('ZADD', points, string.format('%d', -new), now) end
  if ttl > 0 then
    redis.call('EXPIRE', players, ttl)
    redis.call('EXPIRE', points, ttl)
    redis.call('EXPIRE', counts, ttl)
  end
  return 1
end
)lua";

// KEYS and ARGV as `player` takes them.
const RedisScript kPlayerScript(std::string(kPlayerBody) + R"lua(
return player(KEYS, ARGV)
)lua");

// KEYS: the window's players, points, counts. ARGV: member, points, seconds to live.
const RedisScript kPostScript(std::string(kPostBody) + R"lua(
return post(KEYS[1], KEYS[2], KEYS[3], ARGV[1], tonumber(ARGV[2]), tonumber(ARGV[3]))
)lua");

// One round trip where every key lives on one Redis: the player, then, for a ranked result, its three
// windows. KEYS: the player's five, then players, points, counts of the global, day and week windows.
// ARGV: the player's thirteen, then the three windows' seconds to live.
const RedisScript kRecordScript(std::string(kPlayerBody) + kPostBody + R"lua(
local id = player({KEYS[1], KEYS[2], KEYS[3], KEYS[4], KEYS[5]},
                  {ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6], ARGV[7], ARGV[8], ARGV[9], ARGV[10],
                   ARGV[11], ARGV[12], ARGV[13]})
if ARGV[6] == '2' then
  local member = string.format('%012d', tonumber(id))
  for w = 0, 2 do
    post(KEYS[6 + 3 * w], KEYS[7 + 3 * w], KEYS[8 + 3 * w], member, tonumber(ARGV[7]), tonumber(ARGV[14 + w]))
  end
end
return id
)lua");

// KEYS: the window's players, points. ARGV: member ('' for none), top rows, rows around.
// Returns {my position, member, points, position, member, points, position, ...}: the first rows and,
// for a player below them, the rows around the player that are not among them.
// The shared part of the two read scripts: `board(players, points, member, top, around)`.
constexpr const char* kReadBoard = R"lua(
local function board(players, points, member, top, around)
  local out = {0}
  local function add(list)
    for i = 1, #list, 2 do
      local p = string.format('%d', -tonumber(list[i + 1]))
      out[#out + 1] = list[i]
      out[#out + 1] = p
      out[#out + 1] = redis.call('ZRANK', points, p) + 1
    end
  end
  if top > 0 then add(redis.call('ZRANGE', players, 0, top - 1, 'WITHSCORES')) end
  if member ~= '' then
    local rank = redis.call('ZRANK', players, member)
    if rank then
      local p = string.format('%d', -tonumber(redis.call('ZSCORE', players, member)))
      out[1] = redis.call('ZRANK', points, p) + 1
      if rank >= top then
        add(redis.call('ZRANGE', players, math.max(top, rank - around), rank + around, 'WITHSCORES'))
      end
    end
  end
  return out
end
)lua";

// KEYS: the window's players, points. ARGV: member ('' for none), top rows, rows around.
// Returns {my position, member, points, position, member, points, position, ...}: the first rows and,
// for a player below them, the rows around the player that are not among them.
const RedisScript kReadScript(std::string(kReadBoard) + R"lua(
return board(KEYS[1], KEYS[2], ARGV[1], tonumber(ARGV[2]), tonumber(ARGV[3]))
)lua");

// One round trip where every key lives on one Redis: the player's number, the board and the rows' names.
// KEYS: ids, players, the window's players, points. ARGV: token, top rows, rows around.
// Returns {my position, my member ('' for none), member, points, position, name, os, ...}.
const RedisScript kReadWithNamesScript(std::string(kReadBoard) + R"lua(
local id = redis.call('HGET', KEYS[1], ARGV[1])
local me = id and string.format('%012d', tonumber(id)) or ''
local rows = board(KEYS[3], KEYS[4], me, tonumber(ARGV[2]), tonumber(ARGV[3]))
local out = {rows[1], me}
for i = 2, #rows, 3 do
  local n = tostring(tonumber(rows[i]))
  local info = redis.call('HMGET', KEYS[2], 'n' .. n, 'o' .. n)
  for k = i, i + 2 do out[#out + 1] = rows[k] end
  out[#out + 1] = info[1] or ''
  out[#out + 1] = info[2] or 'undefined'
end
return out
)lua");

// Day and week windows stay readable a while after they end, for servers whose clocks lag a little.
constexpr std::int64_t kWindowGraceSeconds = 24 * 3600;

std::string member(long long id) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%012lld", id);
    return buf;
}

std::int64_t unixSeconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

// Seconds from `at` until a window may go: its end plus the grace; 0 for the global board.
std::int64_t secondsToLive(Board board, std::chrono::system_clock::time_point at) {
    if (board == Board::Global) return 0;
    const std::int64_t days = board == Board::Day ? 1 : 7;
    const std::int64_t end = (periodOf(board, at) + days) * 86400;
    return std::max<std::int64_t>(1, end - unixSeconds(at) + kWindowGraceSeconds);
}

void expectNoError(const RedisReply& r) {
    if (r.isError()) throw StorageError("redis: " + r.text);
}

}  // namespace

struct RedisRankingStorage::Impl {
    RedisStorageOptions options;
    RedisClient client;
    bool checkedDurability = false;

    explicit Impl(RedisStorageOptions o) : options(std::move(o)), client(options.redis) {}

    void log(const std::string& line) {
        if (options.log) options.log(line);
        else std::fprintf(stderr, "%s\n", line.c_str());
    }

    std::string gameTag(int game) const { return "{" + options.prefix + ":" + std::to_string(game) + "}"; }
    std::string idsKey(int game) const { return gameTag(game) + ":ids"; }
    std::string infoKey(int game) const { return gameTag(game) + ":players"; }

    std::vector<std::string> windowKeys(int game, Board board, std::chrono::system_clock::time_point at) const {
        const std::string tag = "{" + options.prefix + ":" + std::to_string(game) + ":" +
                                std::string(boardName(board)) + ":" + std::to_string(periodOf(board, at)) + "}";
        return {tag + ":players", tag + ":points", tag + ":counts"};
    }

    RedisCommand playerCommand(int game, const std::string& token, const std::optional<std::string>& name,
                               const std::optional<std::string>& os, const ScoreRecord* result) const {
        const std::string tag = gameTag(game);
        std::vector<std::string> values{token, name ? "1" : "0", name.value_or(""), os ? "1" : "0", os.value_or("")};
        if (result) {
            values.insert(values.end(),
                          {result->ranked() ? "2" : "1", std::to_string(result->points), result->mode ? "1" : "0",
                           result->mode.value_or(""), result->dead ? "1" : "0", result->stage,
                           std::to_string(unixSeconds(result->at)), std::to_string(options.resultStreamLength)});
        } else {
            values.insert(values.end(), {"0", "", "0", "", "", "", "", ""});
        }
        return RedisCommand::eval(kPlayerScript,
                                  {idsKey(game), infoKey(game), tag + ":next", tag + ":counts", tag + ":results"},
                                  std::move(values));
    }

    void checkDurability() {
        if (checkedDurability) return;
        checkedDurability = true;
        try {
            for (const auto& info : client.runOnEveryNode({"INFO", "persistence"})) {
                if (info.isError()) continue;
                if (info.text.find("aof_enabled:1") == std::string::npos)
                    log("ranking server: warning: Redis runs without appendonly yes; answered results can be lost "
                        "when it restarts");
            }
        } catch (const StorageError& e) {
            log(std::string("ranking server: Redis not reachable yet: ") + e.what());
        }
    }

    void write(const std::vector<ScoreRecord>& records) {
        if (records.empty()) return;
        if (!client.clustered()) {
            std::vector<RedisCommand> all;
            all.reserve(records.size());
            for (const auto& r : records) {
                RedisCommand c = playerCommand(r.game, r.token, r.name, r.os, &r);
                // numkeys, five keys, thirteen values: the windows' keys go after the keys, their times last.
                std::vector<std::string> keys(c.args.begin() + 1, c.args.begin() + 6);
                std::vector<std::string> values(c.args.begin() + 6, c.args.end());
                for (Board board : {Board::Global, Board::Day, Board::Week}) {
                    for (auto& k : windowKeys(r.game, board, r.at)) keys.push_back(std::move(k));
                    values.push_back(std::to_string(secondsToLive(board, r.at)));
                }
                all.push_back(RedisCommand::eval(kRecordScript, std::move(keys), std::move(values)));
            }
            for (const auto& reply : client.run(std::move(all))) expectNoError(reply);
            return;
        }
        std::vector<RedisCommand> players;
        players.reserve(records.size());
        for (const auto& r : records) players.push_back(playerCommand(r.game, r.token, r.name, r.os, &r));
        const auto ids = client.run(std::move(players));
        std::vector<RedisCommand> posts;
        for (std::size_t i = 0; i < records.size(); ++i) {
            expectNoError(ids[i]);
            const ScoreRecord& r = records[i];
            if (!r.ranked()) continue;
            for (Board board : {Board::Global, Board::Day, Board::Week})
                posts.push_back(RedisCommand::eval(kPostScript, windowKeys(r.game, board, r.at),
                                                   {member(ids[i].asInteger()), std::to_string(r.points),
                                                    std::to_string(secondsToLive(board, r.at))}));
        }
        for (const auto& reply : client.run(std::move(posts))) expectNoError(reply);
    }
};

RedisRankingStorage::RedisRankingStorage(RedisStorageOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->checkDurability();
}

RedisRankingStorage::~RedisRankingStorage() = default;

RedisClient& RedisRankingStorage::client() { return impl_->client; }

std::vector<std::string> RedisRankingStorage::windowKeys(int game, Board board,
                                                         std::chrono::system_clock::time_point at) const {
    return impl_->windowKeys(game, board, at);
}

void RedisRankingStorage::setName(int game, const std::string& token, const std::string& name) {
    expectNoError(impl_->client.run(impl_->playerCommand(game, token, name, std::nullopt, nullptr)));
}

void RedisRankingStorage::recordScore(const ScoreRecord& record) { impl_->write({record}); }

void RedisRankingStorage::recordScores(const std::vector<ScoreRecord>& records) { impl_->write(records); }

RankingView RedisRankingStorage::ranking(int game, Board board, std::chrono::system_clock::time_point at,
                                         const std::string& token, RankingShape shape) {
    Impl& impl = *impl_;
    if (!impl.client.clustered()) {
        auto window = impl.windowKeys(game, board, at);
        const RedisReply r = impl.client.run(
            RedisCommand::eval(kReadWithNamesScript, {impl.idsKey(game), impl.infoKey(game), window[0], window[1]},
                               {token, std::to_string(shape.top), std::to_string(shape.around)}));
        expectNoError(r);
        if (r.type != RedisReply::Type::Array || r.elements.size() < 2 || (r.elements.size() - 2) % 5 != 0)
            throw StorageError("redis: unexpected ranking reply");
        RankingView view;
        view.myPosition = r.elements[0].asInteger();
        const std::string& me = r.elements[1].text;
        for (std::size_t i = 2; i < r.elements.size(); i += 5) {
            RankingRow row;
            row.points = r.elements[i + 1].asInteger();
            row.position = r.elements[i + 2].asInteger();
            row.name = r.elements[i + 3].text;
            row.os = r.elements[i + 4].text;
            row.me = !me.empty() && r.elements[i].text == me;
            view.rows.push_back(std::move(row));
        }
        return view;
    }
    const RedisReply id = impl.client.run(RedisCommand::of({"HGET", impl.idsKey(game), token}, impl.idsKey(game)));
    expectNoError(id);
    const std::string me = id.isNil() ? std::string() : member(id.asInteger());
    auto keys = impl.windowKeys(game, board, at);
    keys.pop_back();
    const RedisReply board_ = impl.client.run(RedisCommand::eval(
        kReadScript, std::move(keys), {me, std::to_string(shape.top), std::to_string(shape.around)}));
    expectNoError(board_);
    if (board_.type != RedisReply::Type::Array || board_.elements.empty() || (board_.elements.size() - 1) % 3 != 0)
        throw StorageError("redis: unexpected ranking reply");

    RankingView view;
    view.myPosition = board_.elements[0].asInteger();
    std::vector<std::string> fields{"HMGET", impl.infoKey(game)};
    for (std::size_t i = 1; i < board_.elements.size(); i += 3) {
        const long long player = board_.elements[i].asInteger();
        fields.push_back("n" + std::to_string(player));
        fields.push_back("o" + std::to_string(player));
        RankingRow row;
        row.points = board_.elements[i + 1].asInteger();
        row.position = board_.elements[i + 2].asInteger();
        row.me = board_.elements[i].text == me;
        view.rows.push_back(std::move(row));
    }
    if (view.rows.empty()) return view;
    const RedisReply info = impl.client.run(RedisCommand::of(std::move(fields), impl.infoKey(game)));
    expectNoError(info);
    if (info.elements.size() != 2 * view.rows.size()) throw StorageError("redis: unexpected player reply");
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        view.rows[i].name = info.elements[2 * i].text;
        view.rows[i].os = info.elements[2 * i + 1].isNil() ? "undefined" : info.elements[2 * i + 1].text;
    }
    return view;
}

ResultCounts RedisRankingStorage::resultCounts(int game) {
    const std::string key = impl_->gameTag(game) + ":counts";
    const RedisReply r = impl_->client.run(RedisCommand::of({"HMGET", key, "all", "ranked"}, key));
    expectNoError(r);
    ResultCounts counts;
    if (r.elements.size() == 2) {
        if (!r.elements[0].isNil()) counts.all = r.elements[0].asInteger();
        if (!r.elements[1].isNil()) counts.ranked = r.elements[1].asInteger();
    }
    return counts;
}

std::optional<std::string> RedisRankingStorage::nameOf(int game, const std::string& token) {
    const RedisReply id =
        impl_->client.run(RedisCommand::of({"HGET", impl_->idsKey(game), token}, impl_->idsKey(game)));
    expectNoError(id);
    if (id.isNil()) return std::nullopt;
    const RedisReply name = impl_->client.run(
        RedisCommand::of({"HGET", impl_->infoKey(game), "n" + std::to_string(id.asInteger())}, impl_->infoKey(game)));
    expectNoError(name);
    return name.isNil() ? std::string() : name.text;
}

void RedisRankingStorage::checkHealth() {
    for (const auto& reply : impl_->client.runOnEveryNode({"PING"})) expectNoError(reply);
}

}  // namespace vollary::server
