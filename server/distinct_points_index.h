#pragma once
// The distinct points of each board window in use, highest first, each with the number of players
// holding it: a player's dense position is the number of distinct higher points plus one, found in
// logarithmic time. Kept in memory beside the file and changed with every commit.
#include <compare>
#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <map>
#include <optional>

namespace vollary::server {

using DistinctPoints = __gnu_pbds::tree<std::int64_t, std::int64_t, std::greater<std::int64_t>, __gnu_pbds::rb_tree_tag,
                                        __gnu_pbds::tree_order_statistics_node_update>;

struct BoardKey {
    int game;
    int board;
    std::int64_t period;
    auto operator<=>(const BoardKey&) const = default;
};

class DistinctPointsIndex {
public:
    static constexpr std::size_t kMaxBoards = 32;

    // The board when it is held, else nothing.
    DistinctPoints* find(const BoardKey& key);
    // Holds a board built from the file; past days and weeks make room first, global boards stay.
    DistinctPoints& hold(const BoardKey& key, DistinctPoints points);
    // One player's best points on a board moved from `before` (none: a new entry) to `after`. Boards
    // not held are left to be built from the file when needed.
    void change(const BoardKey& key, std::optional<std::int64_t> before, std::int64_t after);
    void clear() { boards_.clear(); }

    static std::int64_t positionOf(const DistinctPoints& points, std::int64_t p) {
        return static_cast<std::int64_t>(points.order_of_key(p)) + 1;
    }

private:
    std::map<BoardKey, DistinctPoints> boards_;
};

}  // namespace vollary::server
