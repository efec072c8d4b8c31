#pragma once
// Everything a download shows, held in memory: every player's token, nickname and platform, and for
// each board window in use every player's best points in the board's order (points down, then player
// id up) beside the distinct points (a dense position is the number of distinct higher points plus
// one). Downloads read only this, so they never wait for the file; posts change it once they are
// logged. Not locked itself: its owner holds a readers-writer lock around it.
#include <array>
#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/ranking_storage.h"

namespace vollary::server {

struct BoardKey {
    int game;
    int board;
    std::int64_t period;
    auto operator<=>(const BoardKey&) const = default;
};

// The three boards a ranked result at `at` counts for: global, day, week.
std::array<BoardKey, 3> boardsOf(int game, std::chrono::system_clock::time_point at);

// One player's best points on one board.
struct BoardEntry {
    std::int64_t player;
    std::int64_t points;
};

class RankingImage {
public:
    static constexpr std::size_t kMaxBoards = 32;

    struct Player {
        std::string name;
        std::string os;
    };

    // The id of a player, 0 when there is none.
    std::int64_t playerId(int game, const std::string& token) const;
    const Player* player(std::int64_t id) const;
    // Room for a game's players up to the highest id, before they are added.
    void reserve(int game, std::size_t players, std::int64_t highestId);
    // Adds a player under a given id, or changes one: nothing changes that is not given.
    void setPlayer(std::int64_t id, int game, const std::string& token, const std::optional<std::string>& name,
                   const std::optional<std::string>& os);

    bool holds(const BoardKey& key) const { return boards_.count(key) != 0; }
    // A board read from the file; past days and weeks make room first, global boards stay.
    void hold(const BoardKey& key, const std::vector<BoardEntry>& entries);
    // A player's best on a held board, kept when higher; boards not held are left alone. False only
    // when the board is held and the points are not higher.
    bool offer(const BoardKey& key, std::int64_t player, std::int64_t points);

    // The rows of a held board as one reply shows them.
    RankingView view(const BoardKey& key, const std::string& token, RankingShape shape) const;

private:
    using Order = __gnu_pbds::tree<std::pair<std::int64_t, std::int64_t>, __gnu_pbds::null_type,
                                   std::less<std::pair<std::int64_t, std::int64_t>>, __gnu_pbds::rb_tree_tag,
                                   __gnu_pbds::tree_order_statistics_node_update>;
    using Distinct = __gnu_pbds::tree<std::int64_t, std::int64_t, std::greater<std::int64_t>, __gnu_pbds::rb_tree_tag,
                                      __gnu_pbds::tree_order_statistics_node_update>;
    struct BoardImage {
        std::unordered_map<std::int64_t, std::int64_t> best;  // player -> points
        Order order;                                          // (-points, player): the board's order
        Distinct distinct;                                    // points -> how many players hold them
    };

    std::unordered_map<int, std::unordered_map<std::string, std::int64_t>> tokens_;  // game -> token -> id
    std::vector<Player> players_;                                                    // by id
    std::vector<bool> known_;
    std::map<BoardKey, BoardImage> boards_;
};

}  // namespace vollary::server
