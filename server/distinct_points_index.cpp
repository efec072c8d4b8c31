/*
 * Looks up, replaces and updates the in-memory point counts of boards; storing and changing both
 * go through find(), and storing keeps the map within its limit.
 */
#include "server/distinct_points_index.h"

#include "server/ranking_period.h"

namespace vollary::server {

DistinctPoints* DistinctPointsIndex::find(const BoardKey& key) {
    auto it = boards_.find(key);
    return it == boards_.end() ? nullptr : &it->second;
}

DistinctPoints& DistinctPointsIndex::hold(const BoardKey& key, DistinctPoints points) {
    if (auto* held = find(key)) return *held = std::move(points);
    if (boards_.size() >= kMaxBoards) {
        // Past days and weeks fall out first: they have the lowest periods.
        auto oldest = boards_.end();
        for (auto b = boards_.begin(); b != boards_.end(); ++b)
            if (b->first.board != static_cast<int>(Board::Global) &&
                (oldest == boards_.end() || b->first.period < oldest->first.period))
                oldest = b;
        // With only global boards held, the one with the lowest key goes.
        boards_.erase(oldest == boards_.end() ? boards_.begin() : oldest);
    }
    return boards_.emplace(key, std::move(points)).first->second;
}

void DistinctPointsIndex::change(const BoardKey& key, std::optional<std::int64_t> before, std::int64_t after) {
    auto* points = find(key);
    if (!points) return;
    if (before) {
        auto it = points->find(*before);
        // positionOf counts keys, not players, so a points value nobody holds any more must leave
        // the tree or everyone below it would rank one too low.
        if (it != points->end() && --it->second == 0) points->erase(it);
    }
    ++(*points)[after];
}

}  // namespace vollary::server
