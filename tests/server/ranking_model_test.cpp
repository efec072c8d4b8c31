// Random posts and reads against a plain model of the ranking rules, on every backend: best-of per
// window, dense positions, registration order among ties, the top rows and the rows around the player.
#include <algorithm>
#include <map>

#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

using namespace std::chrono;

// Each read sorts the stored bests from scratch, with no index or cache to keep in step. That
// makes the model slow but easy to check by eye, which is what lets it judge the backends.
class RankingModel {
public:
    void setName(const std::string& token, const std::string& name) { player(token).name = name; }

    void post(const ScoreRecord& r) {
        // The player is registered before the ranked check, so even an unranked post fixes the
        // player's place among later ties.
        Player& p = player(r.token);
        // Name and system follow the latest post that carries them, even when its points are no
        // new best. A post without them leaves the earlier values alone.
        if (r.name) p.name = *r.name;
        if (r.os) p.os = *r.os;
        if (!r.ranked()) return;
        for (Board board : {Board::Global, Board::Day, Board::Week}) {
            // The board is part of the key because period numbers overlap: the Global board uses
            // 0, which is also the Day period of 1 January 1970.
            auto& best = windows_[{static_cast<int>(board), periodOf(board, r.at)}];
            // emplace leaves an existing entry untouched, so a repeat post needs the max: 50
            // followed by 30 stays 50.
            auto [it, fresh] = best.emplace(r.token, r.points);
            if (!fresh) it->second = std::max(it->second, r.points);
        }
    }

    RankingView ranking(Board board, TimePoint at, const std::string& token) const {
        std::vector<std::pair<std::string, std::int64_t>> order;
        const auto window = windows_.find({static_cast<int>(board), periodOf(board, at)});
        if (window != windows_.end()) order.assign(window->second.begin(), window->second.end());
        // Registration numbers are unique, so the order is total and an unstable sort still gives
        // one result. The lookups cannot miss, as each token in a window was registered by post
        // first.
        std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second > b.second;
            return players_.at(a.first).registered < players_.at(b.first).registered;
        });
        // Points arrive in descending order, so comparing with the last entry is enough to drop
        // duplicates. Points of 90, 80, 80, 70 give positions 1, 2, 2, 3.
        std::vector<std::int64_t> distinct;
        for (const auto& [t, points] : order)
            if (distinct.empty() || distinct.back() != points) distinct.push_back(points);
        auto positionOf = [&](std::int64_t points) {
            return static_cast<std::int64_t>(std::find(distinct.begin(), distinct.end(), points) - distinct.begin()) +
                   1;
        };
        RankingView view;
        auto add = [&](std::size_t i) {
            const Player& p = players_.at(order[i].first);
            view.rows.push_back({positionOf(order[i].second), p.name, order[i].second, p.os, order[i].first == token});
        };
        for (std::size_t i = 0; i < std::min<std::size_t>(10, order.size()); ++i) add(i);
        const auto me = std::find_if(order.begin(), order.end(), [&](const auto& e) { return e.first == token; });
        if (me != order.end()) {
            const auto index = static_cast<std::size_t>(me - order.begin());
            view.myPosition = positionOf(me->second);
            // Rows around the player are added only beyond the top ten, and never repeat them.
            // With 13 players and the reader at index 11, the range 9 to 13 is clipped to 10 to
            // 12. Neither subtraction can wrap, since index is at least 10 here.
            if (index >= 10)
                for (std::size_t i = std::max<std::size_t>(10, index - 2); i <= std::min(order.size() - 1, index + 2);
                     ++i)
                    add(i);
        }
        return view;
    }

private:
    struct Player {
        int registered = 0;
        std::string name;
        std::string os = "undefined";
    };
    Player& player(const std::string& token) {
        auto [it, fresh] = players_.try_emplace(token);
        // The size is read after the insertion, so numbers run 1, 2, 3. They stay unique because
        // players are never removed.
        if (fresh) it->second.registered = static_cast<int>(players_.size());
        return it->second;
    }

    std::map<std::string, Player> players_;
    std::map<std::pair<int, std::int64_t>, std::map<std::string, std::int64_t>> windows_;
};

// Comparing one string checks each field at once and prints both full views when they differ.
std::string describe(const RankingView& v) {
    std::string out = "my_position " + std::to_string(v.myPosition) + ":";
    for (const auto& r : v.rows)
        out += " [" + std::to_string(r.position) + " " + r.name + " " + std::to_string(r.points) + " " + r.os +
               (r.me ? " me" : "") + "]";
    return out;
}

TEST_P(ServerTest, RandomPostsAndReadsMatchAPlainModel) {
    // The fixed seed makes a failing step repeatable with the same build. Adding or reordering
    // draws changes the whole sequence that follows.
    std::mt19937 random(20240315);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Ten days around a week's end, few players and few distinct points, so ties and window changes abound.
    const TimePoint first = at(year(2024) / 3 / 14, 0);
    auto when = [&] { return first + hours(pick(240)) + minutes(pick(60)); };
    const char* const modes[] = {"Arcade", "Arcade", "Arcade", "Arcade", "Adventure", ""};
    const char* const systems[] = {"android", "ios", "linux"};

    RankingModel model;
    int reads = 0;
    for (int step = 0; step < 600; ++step) {
        const std::string token = "player-" + std::to_string(pick(40));
        if (pick(10) == 0) {
            const std::string name = "N" + std::to_string(pick(100));
            storage_->setName(1, token, name);
            model.setName(token, name);
        } else {
            ScoreRecord r;
            r.token = token;
            r.points = pick(25) * 10;
            if (pick(4) != 0) r.name = "P" + std::to_string(pick(100));
            if (pick(3) != 0) r.os = systems[pick(3)];
            if (pick(8) != 0) r.mode = modes[pick(6)];
            // Times are drawn independently, so posts reach the storage out of time order and may
            // fall in a window older than ones already filled.
            r.at = when();
            storage_->recordScore(r);
            model.post(r);
        }
        for (int k = 0; k < 3; ++k, ++reads) {
            const Board board = static_cast<Board>(pick(3));
            const TimePoint t = when();
            const std::string reader = "player-" + std::to_string(pick(45));  // some never played
            const RankingView got = storage_->ranking(1, board, t, reader);
            const RankingView want = model.ranking(board, t, reader);
            // Stopping at the first mismatch matters, as the same wrong state would go on to spoil
            // later reads.
            ASSERT_EQ(describe(got), describe(want))
                << "step " << step << ", " << boardName(board) << " board, " << reader;
        }
    }
    EXPECT_EQ(reads, 1800);
}

}  // namespace
}  // namespace vollary::server::testing
