#pragma once
// The log of posts beside a ranking file: a post is answered once it is appended here (one write for
// everything that arrived meanwhile, no sync, so it survives the process as a committed log page
// does), and the file's tables are written behind it in large batches. Two files take turns: when the
// one in use passes a size and every post in the other is in the tables, writing starts over at the
// beginning of the other. Each frame carries a checksum and ascending sequence numbers, so reading
// stops at a torn frame or at what is left of an earlier turn.
#include <cstdint>
#include <string>
#include <vector>

#include "server/ranking_storage.h"

namespace vollary::server {

struct LoggedWrite {
    enum class Kind : std::uint8_t { Score = 1, Name = 2 };
    Kind kind = Kind::Score;
    std::int64_t seq = 0;     // ascending; a score's result row gets it as its id
    std::int64_t player = 0;  // the player's id, given to a new player
    ScoreRecord record;       // a name change uses game, token, name and at
    // Known only to the process that logged it, never written: the tables hold the player as it
    // stays, and which of the three boards (bits 0-2: global, day, week) the points may raise.
    bool playerKept = false;
    std::uint8_t raised = 0b111;
};

// A run of writes kept or lost together (all the results of one bulk import, or one post), and the
// most one frame may hold: a longer one would not be read back.
std::string encodeFrame(const std::vector<LoggedWrite>& writes);
inline constexpr std::size_t kMaxFrameBytes = 256u * 1024 * 1024;
std::size_t frameBytes(const std::vector<LoggedWrite>& writes);
// The whole frames at the start of `bytes`, in order; stops at the first that is torn, damaged, or
// whose numbers do not go on ascending.
std::vector<LoggedWrite> decodeFrames(const std::string& bytes);

class PostLog {
public:
    // Opens or creates "<base>-posts0" and "<base>-posts1" and reads what they hold. Throws
    // StorageError naming a file that cannot be opened or read.
    PostLog(const std::string& base, std::int64_t switchBytes);
    ~PostLog();
    PostLog(const PostLog&) = delete;
    PostLog& operator=(const PostLog&) = delete;

    // Every write found at opening, in ascending order.
    const std::vector<LoggedWrite>& recovered() const { return recovered_; }
    // Once all of that is in the tables: both files start over, empty.
    void restart();
    // Appends encoded frames whose last number is `lastSeq`; `keptSeq` says how far the tables have
    // caught up. Throws StorageError when the write fails; nothing counts as appended then.
    void append(const std::string& frames, std::int64_t lastSeq, std::int64_t keptSeq);

private:
    struct File {
        std::string path;
        int fd = -1;
        std::int64_t lastSeq = 0;  // the last number written in this turn
    };
    File files_[2];
    int current_ = 0;
    std::int64_t offset_ = 0;
    std::int64_t switchBytes_;
    std::vector<LoggedWrite> recovered_;
};

}  // namespace vollary::server
