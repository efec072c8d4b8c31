#pragma once
// What the ranking server needs from wherever players and results are kept: an SQLite file on one
// machine, or Redis shared by several servers.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/ranking_period.h"

namespace vollary::server {

// The one mode whose results are ranked; a result without a mode (the client resending its best score)
// is ranked as well.
inline constexpr std::string_view kRankedMode = "Arcade";

struct ScoreRecord {
    int game = 1;
    std::string token;
    std::optional<std::string> name;  // also becomes the nickname when given
    std::int64_t points = 0;
    std::optional<std::string> os;
    std::optional<std::string> mode;
    bool dead = true;
    std::string stage;
    std::chrono::system_clock::time_point at{};

    bool ranked() const { return !mode || *mode == kRankedMode; }
};

struct RankingRow {
    std::int64_t position = 0;  // dense: equal points share a position
    std::string name;
    std::int64_t points = 0;
    std::string os;
    bool me = false;
};

struct RankingView {
    std::vector<RankingRow> rows;  // display order
    std::int64_t myPosition = 0;   // 0 without a ranked score in the window
};

// How much of a board one reply shows: the first `top` rows and, for a player below them, up to
// `around` rows on each side of the player's own row.
struct RankingShape {
    int top = 10;
    int around = 2;
};

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store cannot be reached right now (stopped, unreachable, timed out); a later call may succeed.
class StorageUnavailable : public StorageError {
public:
    using StorageError::StorageError;
};

struct ResultCounts {
    std::int64_t all = 0;
    std::int64_t ranked = 0;
};

// Every call is safe from several threads at once. Failures throw StorageError.
class RankingStorage {
public:
    virtual ~RankingStorage() = default;

    virtual void setName(int game, const std::string& token, const std::string& name) = 0;
    virtual void recordScore(const ScoreRecord& record) = 0;
    // Stores in the background: `done` is called once, from another thread, with no exception when
    // the record is kept or with the failure. Only stores whose writesInBackground() is true have it.
    using WriteDone = std::function<void(std::exception_ptr)>;
    virtual bool writesInBackground() const { return false; }
    virtual void recordScoreInBackground(const ScoreRecord& record, WriteDone done) {
        std::exception_ptr failure;
        try {
            recordScore(record);
        } catch (...) {
            failure = std::current_exception();
        }
        done(failure);
    }
    // All records in one go (seeding, imports): either every record is kept or none.
    virtual void recordScores(const std::vector<ScoreRecord>& records) = 0;
    // The board's window is the one that `at` falls in.
    virtual RankingView ranking(int game, Board board, std::chrono::system_clock::time_point at,
                                const std::string& token, RankingShape shape = {}) = 0;

    // Every result kept for a game, and how many of them are ranked.
    virtual ResultCounts resultCounts(int game) = 0;
    // The nickname stored for a player, if the player exists.
    virtual std::optional<std::string> nameOf(int game, const std::string& token) = 0;
    // Returns when the store answers a read right now; throws StorageError when it does not.
    virtual void checkHealth() = 0;
};

}  // namespace vollary::server
