/*
 * Keeps players and ranking boards in memory and answers ranking requests from them. A token leads
 * to a player id, which indexes players_ and appears in each board's entries. A board holds the
 * same scores three ways: best by player, order for walking rows, and distinct for dense
 * positions; hold() and offer() must change all three together. A board has to be loaded with
 * hold() before view() can show it.
 */
#include "server/ranking_image.h"

#include <algorithm>

namespace vollary::server {

// The order global, day, week matches bits 0 to 2 of LoggedWrite::raised.
std::array<BoardKey, 3> boardsOf(int game, std::chrono::system_clock::time_point at) {
    auto key = [&](Board board) { return BoardKey{game, static_cast<int>(board), periodOf(board, at)}; };
    return {key(Board::Global), key(Board::Day), key(Board::Week)};
}

std::int64_t RankingImage::playerId(int game, const std::string& token) const {
    auto g = tokens_.find(game);
    if (g == tokens_.end()) return 0;
    auto it = g->second.find(token);
    return it == g->second.end() ? 0 : it->second;
}

// The pointer is good only until players_ grows in reserve() or setPlayer(). Ids in a gap have a
// slot but are not known, so they give null.
const RankingImage::Player* RankingImage::player(std::int64_t id) const {
    if (id <= 0 || static_cast<std::size_t>(id) >= players_.size() || !known_[id]) return nullptr;
    return &players_[id];
}

void RankingImage::reserve(int game, std::size_t players, std::int64_t highestId) {
    tokens_[game].reserve(players);
    // Slot 0 stays unused because id 0 means no player: a highest id of 5 needs 6 slots.
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(0, highestId) + 1);
    if (size > players_.size()) {
        players_.resize(size);
        known_.resize(size);
    }
}

void RankingImage::setPlayer(std::int64_t id, int game, const std::string& token,
                             const std::optional<std::string>& name, const std::optional<std::string>& os) {
    // Ids come from the file's row ids, so they are dense.
    if (static_cast<std::size_t>(id) >= players_.size()) {
        players_.resize(id + 1);
        known_.resize(id + 1);
    }
    // The token is linked only when the id is new; for a known player, game and token are ignored.
    Player& p = players_[id];
    if (!known_[id]) {
        known_[id] = true;
        tokens_[game][token] = id;
        p.name = name.value_or("");
        p.os = os.value_or("undefined");
        return;
    }
    if (name) p.name = *name;
    if (os) p.os = *os;
}

// Replaces the board if it is already held. Each player may appear only once in entries: a repeat
// would enter order and distinct but not best.
void RankingImage::hold(const BoardKey& key, const std::vector<BoardEntry>& entries) {
    if (!holds(key) && boards_.size() >= kMaxBoards) {
        // Past days and weeks fall out first: they have the lowest periods.
        auto oldest = boards_.end();
        // Day and week periods are both day numbers, so they compare directly. If only global
        // boards are held, the first one by key goes.
        for (auto b = boards_.begin(); b != boards_.end(); ++b)
            if (b->first.board != static_cast<int>(Board::Global) &&
                (oldest == boards_.end() || b->first.period < oldest->first.period))
                oldest = b;
        boards_.erase(oldest == boards_.end() ? boards_.begin() : oldest);
    }
    BoardImage& board = boards_[key] = BoardImage{};
    board.best.reserve(entries.size());
    // Inserted in the board's order, each insert walks the path the last one warmed: several times
    // faster at a million players than in the file's order.
    std::vector<std::pair<std::int64_t, std::int64_t>> ordered;
    ordered.reserve(entries.size());
    for (const auto& e : entries) {
        board.best.emplace(e.player, e.points);
        ordered.emplace_back(-e.points, e.player);
    }
    std::sort(ordered.begin(), ordered.end());
    for (const auto& o : ordered) {
        board.order.insert(o);
        ++board.distinct[-o.first];
    }
}

bool RankingImage::offer(const BoardKey& key, std::int64_t player, std::int64_t points) {
    auto b = boards_.find(key);
    if (b == boards_.end()) return true;
    BoardImage& board = b->second;
    auto [it, added] = board.best.try_emplace(player, points);
    if (!added) {
        if (it->second >= points) return false;
        // The old key is built from the old points, so it must be erased before they are
        // overwritten. Raising player 7 from 30 to 50 removes (-30, 7) and later inserts (-50, 7).
        board.order.erase({-it->second, player});
        auto d = board.distinct.find(it->second);
        // A count of 0 must not stay, because positions count the keys in distinct: an unused
        // score would push everyone below it down by one.
        if (d != board.distinct.end() && --d->second == 0) board.distinct.erase(d);
        it->second = points;
    }
    board.order.insert({-points, player});
    ++board.distinct[points];
    return true;
}

RankingView RankingImage::view(const BoardKey& key, const std::string& token, RankingShape shape) const {
    RankingView view;
    // Throws std::out_of_range when the board is not held.
    const BoardImage& board = boards_.at(key);
    const std::int64_t me = playerId(key.game, token);
    auto best = me ? board.best.find(me) : board.best.end();
    const bool meRanked = best != board.best.end();

    auto positionOf = [&](std::int64_t points) {
        // Keys run from high to low, so this counts the distinct higher scores: 90, 90 and 70 get
        // positions 1, 1 and 2.
        return static_cast<std::int64_t>(board.distinct.order_of_key(points)) + 1;
    };
    auto add = [&](const std::pair<std::int64_t, std::int64_t>& entry) {
        const Player* p = player(entry.second);
        view.rows.push_back({positionOf(-entry.first), p ? p->name : std::string(), -entry.first,
                             p ? p->os : std::string("undefined"), entry.second == me});
    };

    const std::size_t top = static_cast<std::size_t>(std::max(0, shape.top));
    const std::size_t around = static_cast<std::size_t>(std::max(0, shape.around));
    auto it = board.order.begin();
    for (std::size_t i = 0; i < top && it != board.order.end(); ++i, ++it) add(*it);
    if (meRanked) {
        view.myPosition = positionOf(best->second);
        const std::pair<std::int64_t, std::int64_t> mine{-best->second, me};
        const std::size_t at = board.order.order_of_key(mine);
        if (at >= top) {
            // Up to `around` rows on each side, leaving out rows the top already shows.
            const std::size_t from = std::max(top, at >= around ? at - around : 0);
            auto row = board.order.find_by_order(from);
            for (std::size_t i = from; i <= at + around && row != board.order.end(); ++i, ++row) add(*row);
        }
    }
    return view;
}

}  // namespace vollary::server
