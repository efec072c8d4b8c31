/*
 * Turns logged writes into checksummed binary frames, appends them to two files used in turn, and
 * reads them back at the next start. A frame is a payload size and a CRC-32, 4 bytes each, then a
 * count and the writes themselves. The constructor fills recovered_ from both files; the caller
 * has to store those writes and call restart() before the first append(), which begins at offset 0
 * of the first file and would overwrite them. encodeFrame, frameBytes and decodeFrames share one
 * field order, so a change to a field must be made in all three.
 */
#include "server/post_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace vollary::server {
namespace {

// The common reflected CRC-32. Its table is built on the first call, which the language makes
// thread-safe for a local static; empty input gives 0.
std::uint32_t crc32(const char* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Little-endian fields, as this machine and every machine the server runs on store them.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    template <typename T>
    void number(T v) {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out_.append(b, sizeof(T));
    }
    // The length goes first, so the text may hold any bytes, zeros included; it must fit in 32
    // bits.
    void text(const std::string& s) {
        number(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }
    void maybe(const std::optional<std::string>& s) {
        number(static_cast<std::uint8_t>(s ? 1 : 0));
        if (s) text(*s);
    }

private:
    std::string& out_;
};

// Reads back what Writer wrote, from memory it does not own. A read that would pass the end
// returns false, so calls can be chained with && and stop at the first damaged field.
class Reader {
public:
    Reader(const char* p, std::size_t n) : p_(p), end_(p + n) {}
    template <typename T>
    bool number(T& v) {
        if (static_cast<std::size_t>(end_ - p_) < sizeof(T)) return false;
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n = 0;
        // The length is checked against the bytes left before anything is copied, so a damaged
        // length cannot cause a huge allocation.
        if (!number(n) || static_cast<std::size_t>(end_ - p_) < n) return false;
        s.assign(p_, n);
        p_ += n;
        return true;
    }
    bool maybe(std::optional<std::string>& s) {
        std::uint8_t has = 0;
        if (!number(has) || has > 1) return false;
        if (!has) {
            s.reset();
            return true;
        }
        s.emplace();
        return text(*s);
    }
    bool done() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
};

void cutBack(int fd, std::int64_t size) {
    if (::ftruncate(fd, size) != 0) {
        // Best effort: a disk that refused the write may refuse this too.
    }
}

// Reads errno, so nothing that may change it can run between the failed call and this one.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw StorageError(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

// The exact size encodeFrame would give, without building the frame. One write with a 3-byte
// token, no name, os or mode and an empty stage takes 52 bytes, so its frame takes 64 with the
// header and count.
std::size_t frameBytes(const std::vector<LoggedWrite>& writes) {
    std::size_t bytes = 8 + 4;
    auto maybe = [](const std::optional<std::string>& s) { return 1 + (s ? 4 + s->size() : 0); };
    for (const auto& e : writes) {
        const ScoreRecord& r = e.record;
        bytes += 1 + 8 + 8 + 4 + 4 + r.token.size() + maybe(r.name) + 8 + maybe(r.os) + maybe(r.mode) + 1 + 4 +
                 r.stage.size() + 8;
    }
    return bytes;
}

std::string encodeFrame(const std::vector<LoggedWrite>& writes) {
    std::string payload;
    Writer w(payload);
    w.number(static_cast<std::uint32_t>(writes.size()));
    for (const auto& e : writes) {
        const ScoreRecord& r = e.record;
        w.number(static_cast<std::uint8_t>(e.kind));
        w.number(e.seq);
        w.number(e.player);
        w.number(static_cast<std::int32_t>(r.game));
        w.text(r.token);
        w.maybe(r.name);
        w.number(r.points);
        w.maybe(r.os);
        w.maybe(r.mode);
        w.number(static_cast<std::uint8_t>(r.dead ? 1 : 0));
        w.text(r.stage);
        // Raw clock ticks, so the file must be read with a system_clock of the same tick length.
        w.number(static_cast<std::int64_t>(r.at.time_since_epoch().count()));
    }
    std::string frame;
    Writer f(frame);
    f.number(static_cast<std::uint32_t>(payload.size()));
    f.number(crc32(payload.data(), payload.size()));
    frame += payload;
    return frame;
}

std::vector<LoggedWrite> decodeFrames(const std::string& bytes) {
    std::vector<LoggedWrite> out;
    std::size_t at = 0;
    std::int64_t last = 0;
    while (bytes.size() - at >= 8) {
        std::uint32_t size = 0, sum = 0;
        std::memcpy(&size, bytes.data() + at, 4);
        std::memcpy(&sum, bytes.data() + at + 4, 4);
        // Even a frame without writes carries its 4-byte count, so size 0 is no frame. The loop
        // condition leaves at least 8 bytes here, so the subtraction cannot wrap.
        if (size == 0 || size > kMaxFrameBytes || bytes.size() - at - 8 < size) break;
        const char* payload = bytes.data() + at + 8;
        if (crc32(payload, size) != sum) break;
        Reader r(payload, size);
        std::uint32_t count = 0;
        std::vector<LoggedWrite> frame;
        bool whole = r.number(count);
        for (std::uint32_t i = 0; whole && i < count; ++i) {
            LoggedWrite e;
            std::uint8_t kind = 0, dead = 0;
            std::int32_t game = 0;
            std::int64_t at = 0;
            whole = r.number(kind) && r.number(e.seq) && r.number(e.player) && r.number(game) &&
                    r.text(e.record.token) && r.maybe(e.record.name) && r.number(e.record.points) &&
                    r.maybe(e.record.os) && r.maybe(e.record.mode) && r.number(dead) && r.text(e.record.stage) &&
                    r.number(at);
            // Numbers must rise across frames too. If this turn wrote 901 to 950 and an old frame
            // starting at 420 follows intact, its checksum matches but 420 is not above 950, so
            // reading stops there.
            whole = whole && (kind == 1 || kind == 2) && e.seq > last;
            if (!whole) break;
            last = e.seq;
            e.kind = static_cast<LoggedWrite::Kind>(kind);
            e.record.game = game;
            e.record.dead = dead != 0;
            e.record.at = std::chrono::system_clock::time_point(std::chrono::system_clock::duration(at));
            frame.push_back(std::move(e));
        }
        // Writes collect in frame first and move to out only when all of them were read and no
        // bytes remain, so a frame counts whole or not at all.
        if (!whole || !r.done()) break;
        for (auto& e : frame) out.push_back(std::move(e));
        at += 8 + size;
    }
    return out;
}

PostLog::PostLog(const std::string& base, std::int64_t switchBytes) : switchBytes_(switchBytes) {
    for (int i = 0; i < 2; ++i) {
        File& f = files_[i];
        f.path = base + "-posts" + std::to_string(i);
        // Opened without O_TRUNC: the contents are still needed for recovery.
        f.fd = ::open(f.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (f.fd < 0) fail("cannot open", f.path);
        std::string bytes;
        char buf[1 << 16];
        for (std::int64_t pos = 0;;) {
            const ssize_t n = ::pread(f.fd, buf, sizeof buf, pos);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("cannot read", f.path);
            }
            if (n == 0) break;
            bytes.append(buf, static_cast<std::size_t>(n));
            pos += n;
        }
        for (auto& e : decodeFrames(bytes)) recovered_.push_back(std::move(e));
    }
    // Each file holds ascending runs; together they are put back in order.
    std::stable_sort(recovered_.begin(), recovered_.end(),
                     [](const LoggedWrite& a, const LoggedWrite& b) { return a.seq < b.seq; });
}

PostLog::~PostLog() {
    for (auto& f : files_)
        if (f.fd >= 0) ::close(f.fd);
}

// recovered_ is released only after both files are empty, so a failure here leaves it in memory.
// With both lastSeq at 0, the unused file is free for the first switch.
void PostLog::restart() {
    for (auto& f : files_) {
        if (::ftruncate(f.fd, 0) != 0) fail("cannot empty", f.path);
        f.lastSeq = 0;
    }
    recovered_.clear();
    recovered_.shrink_to_fit();
    current_ = 0;
    offset_ = 0;
}

void PostLog::append(const std::string& frames, std::int64_t lastSeq, std::int64_t keptSeq) {
    File& f = files_[current_];
    std::size_t done = 0;
    while (done < frames.size()) {
        const ssize_t n =
            ::pwrite(f.fd, frames.data() + done, frames.size() - done, offset_ + static_cast<std::int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Whole frames of this append written before the failure must not come back at the next
            // start: their posts are refused. Cut off here as far as the disk allows; the next append
            // overwrites them in any case.
            const int error = errno;
            // ftruncate may change errno, hence the saved copy: the message has to name the
            // write's error.
            if (done > 0) cutBack(f.fd, offset_);
            errno = error;
            fail("cannot write", f.path);
        }
        done += static_cast<std::size_t>(n);
    }
    // Moved only after the last byte is written, so a failed append leaves the next one starting
    // at the same place.
    offset_ += static_cast<std::int64_t>(frames.size());
    f.lastSeq = lastSeq;
    File& other = files_[1 - current_];
    // With switchBytes_ 1000, offset_ 1040, other.lastSeq 500 and keptSeq 480, this file just
    // keeps growing, since the other still holds writes missing from the tables. The first append
    // with keptSeq at 500 or more switches.
    if (offset_ >= switchBytes_ && other.lastSeq <= keptSeq) {
        current_ = 1 - current_;
        offset_ = 0;
    }
}

}  // namespace vollary::server
