/*
 * Turns a Replay into a compact file and back. encodeReplayBody lays out the start state, the
 * claim, the frame times, the events and the HTTP replies as one byte string, and packReplayBody
 * deflates it behind a header with versions, sizes and a checksum. unpackReplay checks that
 * header, inflates the body and hands it to readBody, where the first value out of range throws
 * Refused. The body carries no field names, so each reader must take the same fields in the same
 * order as its writer. Texts of events sit in one list beside the events, which hold indexes into
 * it.
 */
#include "engine/runtime/replay.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/platform/utf8_text.h"
#include "engine/runtime/replay_packing.h"

namespace vollary {
namespace {

constexpr char kMagic[4] = {'V', 'R', 'P', 'L'};
// The writer cuts the game version to this length, and the reader refuses a longer one.
constexpr size_t kGameVersionBytes = 32;

// ---- Writing ------------------------------------------------------------------------------

class Writer {
public:
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    // Seven bits go into each byte, lowest first, and the top bit says that more follow. 300
    // becomes 0xAC 0x02.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit, so small negative numbers stay short too: 0, -1, 1, -2
    // become 0, 1, 2, 3. A plain cast of -1 would take ten bytes.
    void signedVarint(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    // The shifts put the lowest byte first whatever the byte order of the machine, so a file reads
    // the same everywhere.
    void fixed64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The bits are copied as they are, so the reader gets back exactly the same double, down to
    // the sign of a zero.
    void f64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        fixed64(bits);
    }
    void f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(bits >> (8 * i)));
    }
    // Whole pixels (the common case) take a byte or two; anything else its four bytes.
    void coord(float v) {
        // Below 2^24 a float holds each whole number exactly, so the cast loses nothing. Negative
        // zero is sent the long way because an integer would drop its sign; NaN and infinity fail
        // the tests and go that way too.
        if (std::floor(v) == v && std::fabs(v) < 16777216.f && !(v == 0 && std::signbit(v))) {
            const auto i = static_cast<int64_t>(v);
            // The sign is folded in as in signedVarint, then one more shift leaves the lowest bit
            // 0. That keeps the value 1 free as the mark for a raw float. 5 becomes 10, then 20;
            // -3 becomes 5, then 10.
            varint(((static_cast<uint64_t>(i) << 1) ^ static_cast<uint64_t>(i >> 63)) << 1);
        } else {
            varint(1);
            f32(v);
        }
    }
    // The length is in bytes and comes first, so the text may hold zeros and needs no terminator.
    void text(std::string_view s) {
        varint(s.size());
        out_.append(s);
    }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

// Frame times: runs of equal ones. A time of k/1024 s (what the window and the page hand over) is
// code k + 1; any other one code 0 and its eight bytes.
void writeFrameTimes(Writer& w, const std::vector<double>& times) {
    std::vector<std::pair<uint32_t, double>> runs;
    for (double t : times) {
        uint64_t a = 0, b = 0;
        if (!runs.empty()) {
            // Bits are compared rather than values, so 0.0 and -0.0 do not fall into one run and
            // each comes back as it was.
            std::memcpy(&a, &runs.back().second, 8);
            std::memcpy(&b, &t, 8);
        }
        if (!runs.empty() && a == b) ++runs.back().first;
        else runs.emplace_back(1, t);
    }
    w.varint(times.size());
    w.varint(runs.size());
    // Times of 1/64, 1/64 and 1/32 s give 3 frames and 2 runs, then the pairs 2, 17 and 1, 33, as
    // 1/64 s is 16 ticks and its code is one more.
    for (auto& [count, t] : runs) {
        w.varint(count);
        const double ticks = t * 1024.0;
        // The bound keeps the cast to an integer in range. Infinity passes the test for whole
        // ticks but fails this bound, and so is written as raw bytes.
        if (t >= 0 && !std::signbit(t) && ticks == std::floor(ticks) && ticks < 1e9) {
            w.varint(static_cast<uint64_t>(ticks) + 1);
        } else {
            w.varint(0);
            w.f64(t);
        }
    }
}

// Only the fields that the kind uses are written, and the frame is left out because the group
// around the event gives it. A new kind needs a matching case in readEvent. For Text and
// RunnerAction, e.text must be a valid index into texts.
void writeEvent(Writer& w, const ReplayEvent& e, const std::vector<std::string>& texts) {
    using K = ReplayEvent::Kind;
    w.varint(static_cast<uint8_t>(e.kind));
    switch (e.kind) {
        case K::KeyDown:
        case K::KeyUp:
        case K::Focus:
        case K::PadDown:
        case K::PadUp:
            w.varint(e.code);
            break;
        case K::PadMove:
            w.varint(e.code);
            w.f32(e.x);
            break;
        case K::MouseDown:
        case K::MouseUp:
            w.varint(e.code);
            w.coord(e.x);
            w.coord(e.y);
            break;
        case K::MouseMove:
            w.coord(e.x);
            w.coord(e.y);
            break;
        case K::Wheel:
            w.f32(e.x);
            break;
        case K::Touch:
            // Touch ids may be negative, so they take the signed form that int32() reads back.
            w.signedVarint(e.id);
            w.varint(e.code);
            w.coord(e.x);
            w.coord(e.y);
            break;
        case K::Text:
        case K::RunnerAction:
            w.text(texts[e.text]);
            break;
        case K::Screen:
            w.varint(static_cast<uint32_t>(e.id));
            w.varint(static_cast<uint32_t>(e.id2));
            break;
    }
}

void writeCarry(Writer& w, const EngineCarry& c) {
    w.varint(c.frame);
    // Both parts of the sum are kept. With hi alone, game time could drift from the recorded
    // session in its last bits.
    w.f64(c.elapsed.hi);
    w.f64(c.elapsed.lo);
    w.f64(c.lastDt);
    w.u8(c.firstFrame ? 1 : 0);
    w.varint(c.random.seed);
    // Generator words use their full width, where a varint would often need nine or ten bytes
    // instead of eight.
    for (uint64_t word : c.random.words) w.fixed64(word);
    w.f64(c.physicsRemainder);
    w.varint(static_cast<uint32_t>(c.lastScreenWidth));
    w.varint(static_cast<uint32_t>(c.lastScreenHeight));
    const InputCarry& in = c.input;
    w.varint(in.heldKeys.size());
    for (Key k : in.heldKeys) w.varint(static_cast<uint32_t>(k));
    w.u8(in.heldButtons);
    w.coord(in.mouse.x);
    w.coord(in.mouse.y);
    w.varint(in.touches.size());
    for (const Touch& t : in.touches) {
        w.signedVarint(t.id);
        w.varint(static_cast<uint8_t>(t.phase));
        w.coord(t.position.x);
        w.coord(t.position.y);
        w.coord(t.deltaPosition.x);
        w.coord(t.deltaPosition.y);
    }
    w.f32(in.vertical);
    w.u8(in.focused ? 1 : 0);
}

// ---- Reading ------------------------------------------------------------------------------

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the body and the header through a view, so the bytes must outlive the reader. Bytes are
// taken through u8() or text(), which both check the end first. A failure leaves by exception, and
// its message is worded to follow "is refused: " in loadReplayFile.
class Reader {
public:
    explicit Reader(std::string_view bytes) : s_(bytes) {}
    [[noreturn]] void fail(const std::string& what) const { throw Refused(what); }
    size_t left() const { return s_.size() - at_; }
    bool done() const { return at_ == s_.size(); }
    uint8_t u8() {
        if (at_ >= s_.size()) fail("it ends too soon");
        return static_cast<uint8_t>(s_[at_++]);
    }
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = u8();
            // The tenth byte has room for one bit only. Anything above 1, a further continuation
            // mark included, would not fit into 64 bits and is refused.
            if (shift == 63 && b > 1) break;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number in it is too long");
    }
    // A count or size no larger than `max`.
    uint32_t count(uint64_t max, const char* what) {
        // Compared at its full 64 bits before the cast. Otherwise 2^32 + 1 would be cut to 1 and
        // pass as a small count.
        const uint64_t v = varint();
        if (v > max) fail(std::string("it holds ") + std::to_string(v) + " " + what + ", at most " + std::to_string(max));
        return static_cast<uint32_t>(v);
    }
    int64_t signedVarint() {
        const uint64_t v = varint();
        // Undoes the folding of the sign: 3 gives 1 ^ -1, which is -2, and 4 gives 2 ^ 0, which is
        // 2.
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    int32_t int32() {
        const int64_t v = signedVarint();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            fail("a whole number in it is out of range");
        return static_cast<int32_t>(v);
    }
    uint64_t fixed64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(u8()) << (8 * i);
        return v;
    }
    double f64() {
        const uint64_t bits = fixed64();
        double v = 0;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    float f32() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(u8()) << (8 * i);
        float v = 0;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    float coord() {
        const uint64_t v = varint();
        float out = 0;
        // The mark for a raw float. Any other odd number has no meaning and is refused below; 20
        // is halved to 10 and unfolded to 5.
        if (v == 1) {
            out = f32();
        } else {
            if ((v & 1) || v >= (uint64_t{1} << 27)) fail("a position in it is malformed");
            const uint64_t z = v >> 1;
            out = static_cast<float>(static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1));
        }
        // Only the raw form can bring in NaN or infinity. They are stopped here, so positions in
        // an accepted replay are finite.
        if (!std::isfinite(out)) fail("a position in it is not a number");
        return out;
    }
    std::string text(size_t max, const char* what) {
        // The length is held against the limit and the remaining bytes while it still has 64 bits,
        // and before the string is allocated. Testing it against left() avoids adding it to at_,
        // which could wrap.
        const uint64_t n = varint();
        if (n > max) fail(std::string("a ") + what + " in it is longer than " + std::to_string(max) + " bytes");
        if (n > left()) fail("it ends too soon");
        std::string out(s_.substr(at_, n));
        at_ += n;
        return out;
    }

private:
    std::string_view s_;
    size_t at_ = 0;
};

void readFrameTimes(Reader& r, std::vector<double>& times) {
    const uint32_t frames = r.count(ReplayLimits::kFrames, "frames");
    // A run covers at least one frame, so there cannot be more runs than frames.
    const uint32_t runs = r.count(frames, "runs of frame times");
    times.reserve(frames);
    for (uint32_t k = 0; k < runs; ++k) {
        // The limit is what the earlier runs have left over, so times never grows past the
        // announced number of frames.
        const uint32_t n = r.count(frames - times.size(), "frames in a run");
        if (n == 0) r.fail("a run of frame times is empty");
        // Code 17 stands for 16 ticks, 0.015625 s. A code beyond 2^40 is given a huge time, so
        // that the range check below refuses it with the same message as other bad times.
        const uint64_t code = r.varint();
        double t = 0;
        if (code == 0) t = r.f64();
        else t = code - 1 > (uint64_t{1} << 40) ? 1e300 : static_cast<double>(code - 1) / 1024.0;
        if (!std::isfinite(t) || t < 0 || t > ReplayLimits::kFrameTime)
            r.fail("frame " + std::to_string(times.size()) + " has a frame time outside 0 to 10 s");
        times.insert(times.end(), n, t);
    }
    // The runs may also stop short of the announced number. Later checks of frame numbers rely on
    // this length being right.
    if (times.size() != frames) r.fail("its frame times do not cover its frames");
}

void readCarry(Reader& r, EngineCarry& c) {
    c.frame = r.varint();
    c.elapsed.hi = r.f64();
    c.elapsed.lo = r.f64();
    c.lastDt = r.f64();
    c.firstFrame = r.u8() != 0;
    // elapsed.lo is the small correction that goes with hi and may be negative, so only hi and
    // lastDt are tested for their sign.
    if (!std::isfinite(c.elapsed.hi) || !std::isfinite(c.elapsed.lo) || !std::isfinite(c.lastDt) || c.elapsed.hi < 0 ||
        c.lastDt < 0)
        r.fail("its start time is not a time");
    c.random.seed = r.varint();
    for (uint64_t& word : c.random.words) word = r.fixed64();
    c.physicsRemainder = r.f64();
    if (!std::isfinite(c.physicsRemainder) || c.physicsRemainder < 0 || c.physicsRemainder > 1)
        r.fail("its physics remainder is out of range");
    c.lastScreenWidth = static_cast<int>(r.count(ReplayLimits::kScreenSide, "pixels of width"));
    c.lastScreenHeight = static_cast<int>(r.count(ReplayLimits::kScreenSide, "pixels of height"));
    InputCarry& in = c.input;
    const uint32_t keys = r.count(static_cast<uint32_t>(Key::Count), "held keys");
    // The largest key allowed is one below Key::Count, so the cast cannot yield the count itself
    // as a key.
    for (uint32_t k = 0; k < keys; ++k) in.heldKeys.push_back(static_cast<Key>(r.count(static_cast<uint32_t>(Key::Count) - 1, "as a key")));
    in.heldButtons = r.u8();
    // One bit stands for each button. Shifting out the known ones must leave nothing: with three
    // buttons, 0b1000 would leave 1 and be refused.
    if (in.heldButtons >> Input::kMouseButtons) r.fail("it holds a mouse button the game does not have");
    in.mouse.x = r.coord();
    in.mouse.y = r.coord();
    const uint32_t touches = r.count(ReplayLimits::kTouches, "touches");
    for (uint32_t k = 0; k < touches; ++k) {
        Touch t;
        t.id = r.int32();
        t.phase = static_cast<TouchPhase>(r.count(static_cast<uint32_t>(TouchPhase::Cancelled), "as a touch phase"));
        t.position.x = r.coord();
        t.position.y = r.coord();
        t.deltaPosition.x = r.coord();
        t.deltaPosition.y = r.coord();
        in.touches.push_back(t);
    }
    in.vertical = r.f32();
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with values beyond 1.
    if (!(std::fabs(in.vertical) <= 1.f)) r.fail("its axis value is out of range");
    in.focused = r.u8() != 0;
}

std::string frameWhere(uint32_t frame) { return "frame " + std::to_string(frame) + ": "; }

// Appends one event, and its text if it has one, to out. The frame comes from the group that
// readBody is working through.
void readEvent(Reader& r, uint32_t frame, Replay& out) {
    using K = ReplayEvent::Kind;
    ReplayEvent e;
    e.frame = frame;
    const uint64_t kind = r.varint();
    // Kinds run from 1 to PadMove, so PadMove has to stay the last one in the enum; a kind added
    // after it would be refused here. The test is made on the wide number, before the cast could
    // cut it.
    if (kind < 1 || kind > static_cast<uint64_t>(K::PadMove))
        r.fail(frameWhere(frame) + "an event of kind " + std::to_string(kind) + ", which this format does not have");
    e.kind = static_cast<K>(kind);
    switch (e.kind) {
        case K::KeyDown:
        case K::KeyUp:
            e.code = static_cast<uint8_t>(r.count(static_cast<uint32_t>(Key::Count) - 1, "as a key"));
            break;
        case K::Focus:
            e.code = static_cast<uint8_t>(r.count(1, "as a focus change"));
            break;
        case K::PadDown:
        case K::PadUp:
            // Codes from StickUp upwards are not accepted as buttons in a replay.
            e.code = static_cast<uint8_t>(
                r.count(static_cast<uint32_t>(PadButton::StickUp) - 1, "as a controller button"));
            break;
        case K::PadMove:
            e.code = static_cast<uint8_t>(r.count(static_cast<uint32_t>(PadAxis::Count) - 1, "as a controller axis"));
            e.x = r.f32();
            if (!(std::fabs(e.x) <= 1.f)) r.fail(frameWhere(frame) + "a controller axis is out of range");
            break;
        case K::MouseDown:
        case K::MouseUp:
            e.code = static_cast<uint8_t>(r.count(Input::kMouseButtons - 1, "as a mouse button"));
            e.x = r.coord();
            e.y = r.coord();
            break;
        case K::MouseMove:
            e.x = r.coord();
            e.y = r.coord();
            break;
        case K::Wheel:
            e.x = r.f32();
            if (!std::isfinite(e.x)) r.fail(frameWhere(frame) + "a wheel turn is not a number");
            break;
        case K::Touch:
            e.id = r.int32();
            e.code = static_cast<uint8_t>(r.count(static_cast<uint32_t>(TouchPhase::Cancelled), "as a touch phase"));
            e.x = r.coord();
            e.y = r.coord();
            break;
        case K::Text:
        case K::RunnerAction: {
            std::string t = r.text(ReplayLimits::kText, e.kind == K::Text ? "text" : "runner action");
            if (!isValidUtf8(t)) r.fail(frameWhere(frame) + "a text is not UTF-8");
            // The index is taken before the push, so it is the slot the text is about to get: 0
            // for the first one.
            e.text = static_cast<uint32_t>(out.texts.size());
            out.texts.push_back(std::move(t));
            break;
        }
        case K::Screen:
            e.id = static_cast<int32_t>(r.count(ReplayLimits::kScreenSide, "pixels of width"));
            e.id2 = static_cast<int32_t>(r.count(ReplayLimits::kScreenSide, "pixels of height"));
            if (e.id < 1 || e.id2 < 1) r.fail(frameWhere(frame) + "a screen without pixels");
            break;
    }
    out.events.push_back(e);
}

// Reads the fields in the order in which encodeReplayBody writes them. Vectors grow as entries are
// really read, so out may be partly filled when a check throws.
void readBody(Reader& r, Replay& out) {
    ReplayStart& s = out.start;
    s.scene = r.text(256, "scene name");
    if (s.scene.empty() || !isValidUtf8(s.scene)) r.fail("it names no scene");
    s.loadedInFirstFrame = r.u8() != 0;
    s.platform = r.text(64, "platform name");
    s.screenWidth = static_cast<int>(r.count(ReplayLimits::kScreenSide, "pixels of width"));
    s.screenHeight = static_cast<int>(r.count(ReplayLimits::kScreenSide, "pixels of height"));
    if (s.screenWidth < 1 || s.screenHeight < 1) r.fail("its screen has no pixels");
    readCarry(r, s.carry);
    const uint32_t settings = r.count(ReplayLimits::kSettings, "stored values");
    for (uint32_t k = 0; k < settings; ++k) {
        StoredValue v;
        v.key = r.text(256, "setting's key");
        v.isText = r.u8() != 0;
        if (v.isText) v.text = r.text(ReplayLimits::kText, "setting");
        else v.number = r.int32();
        if (!isValidUtf8(v.key) || !isValidUtf8(v.text)) r.fail("a stored value is not UTF-8");
        // Keys must rise strictly, which rules out a key given twice as well as a wrong order. The
        // writer does not sort, so the settings have to be in order before they are encoded.
        if (!s.settings.empty() && !(s.settings.back().key < v.key)) r.fail("its stored values are out of order");
        s.settings.push_back(std::move(v));
    }

    ReplayClaim& c = out.claim;
    c.mode = r.text(32, "mode");
    c.runStartFrame = static_cast<uint32_t>(r.count(ReplayLimits::kFrames, "as the run's first frame"));
    c.endFrame = static_cast<uint32_t>(r.count(ReplayLimits::kFrames, "as the run's last frame"));
    c.score = r.int32();
    c.outcome = static_cast<uint8_t>(r.count(2, "as an outcome"));

    readFrameTimes(r, out.frameTimes);
    const auto frames = static_cast<uint32_t>(out.frameTimes.size());
    // An empty mode means that there is no run to place. Otherwise the last frame is inclusive and
    // has to be a frame that exists: with 100 frames, 99 is the highest.
    if (!c.mode.empty() && (c.runStartFrame > c.endFrame || c.endFrame >= frames))
        r.fail("its run lies outside its frames");

    // Each group belongs to a frame of its own, so there are at most as many groups as frames.
    const uint32_t groups = r.count(frames, "frames with events");
    uint32_t frame = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint64_t gap = r.varint();
        // Only the first group may have a gap of 0, which puts it in frame 0; later ones must move
        // on, so frames rise strictly. Gaps of 3 and 2 give frames 3 and 5. The gap is tested
        // alone first, so the sum after it cannot wrap.
        if (gap >= frames || (g > 0 && gap == 0) || frame + gap >= frames) r.fail("an event lies outside its frames");
        frame += static_cast<uint32_t>(gap);
        const uint32_t n = r.count(ReplayLimits::kEventsPerFrame, "events in one frame");
        if (n == 0) r.fail(frameWhere(frame) + "an empty group of events");
        // Tested before the group is read, so the total never passes the limit even for a moment.
        if (out.events.size() + n > ReplayLimits::kEvents) r.fail("it holds too many events");
        for (uint32_t k = 0; k < n; ++k) readEvent(r, frame, out);
    }

    const uint32_t exchanges = r.count(ReplayLimits::kHttpExchanges, "HTTP replies");
    constexpr int64_t kMaxSerial = int64_t{ReplayLimits::kHttpExchanges} * 16;
    std::vector<bool> answered;
    for (uint32_t k = 0; k < exchanges; ++k) {
        HttpExchange x;
        x.serial = r.signedVarint();
        x.startedFrame = r.signedVarint();
        // The number of frames itself is allowed, one past the last index.
        x.handedFrame = static_cast<int64_t>(r.count(frames, "as a frame"));
        x.phase = static_cast<HandOverPhase>(r.count(2, "as a hand-over"));
        x.status = r.int32();
        x.error = r.text(ReplayLimits::kText, "HTTP error");
        x.body = r.text(ReplayLimits::kHttpBody, "HTTP reply");
        x.url = r.text(ReplayLimits::kText, "address");
        // -1 is accepted and may occur more than once. Any other serial becomes an index into
        // answered, so the upper bound also limits how far that vector can grow.
        if (x.serial < -1 || x.serial > kMaxSerial) r.fail("an HTTP reply names no request");
        // Replies come in the order they arrived, not always that of their requests; but no request
        // has two.
        if (x.serial >= 0) {
            const auto n = static_cast<size_t>(x.serial);
            if (n >= answered.size()) answered.resize(n + 1, false);
            if (answered[n]) r.fail("two HTTP replies to one request");
            answered[n] = true;
        }
        // A negative start frame is accepted, down to -kFrames, but a reply can never be handed
        // over before the frame in which its request started.
        if (x.startedFrame > x.handedFrame || x.startedFrame < -static_cast<int64_t>(ReplayLimits::kFrames))
            r.fail("an HTTP reply came before its request");
        out.http.push_back(std::move(x));
    }
    // Bytes left over mean that the reading did not match the layout, even if each value passed
    // its own check.
    if (!r.done()) r.fail("it has bytes after its end");
}

}  // namespace

// Tells apart the kinds that have an InputEvent counterpart. Screen and RunnerAction have none,
// and inputEventOf cannot convert them.
bool isInputEvent(ReplayEvent::Kind k) {
    return k != ReplayEvent::Kind::Screen && k != ReplayEvent::Kind::RunnerAction;
}

// A text is appended to texts and the event keeps only its index, so the result makes sense only
// together with that same list.
ReplayEvent replayEventOf(const InputEvent& e, uint32_t frame, std::vector<std::string>& texts) {
    using K = ReplayEvent::Kind;
    ReplayEvent r;
    r.frame = frame;
    switch (e.kind) {
        case InputEvent::KeyDown:
        case InputEvent::KeyUp:
            r.kind = e.kind == InputEvent::KeyDown ? K::KeyDown : K::KeyUp;
            r.code = static_cast<uint8_t>(e.key);
            break;
        case InputEvent::MouseDown:
        case InputEvent::MouseUp:
            r.kind = e.kind == InputEvent::MouseDown ? K::MouseDown : K::MouseUp;
            r.code = static_cast<uint8_t>(e.id);
            r.x = e.at.x;
            r.y = e.at.y;
            break;
        case InputEvent::MouseMove:
            r.kind = K::MouseMove;
            r.x = e.at.x;
            r.y = e.at.y;
            break;
        case InputEvent::Wheel:
            r.kind = K::Wheel;
            r.x = e.value;
            break;
        case InputEvent::TouchEv:
            r.kind = K::Touch;
            r.id = e.id;
            r.code = static_cast<uint8_t>(e.phase);
            r.x = e.at.x;
            r.y = e.at.y;
            break;
        case InputEvent::Text:
            r.kind = K::Text;
            r.text = static_cast<uint32_t>(texts.size());
            texts.push_back(e.text);
            break;
        case InputEvent::Focus:
            r.kind = K::Focus;
            r.code = e.gained ? 1 : 0;
            break;
        case InputEvent::PadDown:
        case InputEvent::PadUp:
            r.kind = e.kind == InputEvent::PadDown ? K::PadDown : K::PadUp;
            r.code = static_cast<uint8_t>(e.id);
            break;
        case InputEvent::PadMove:
            r.kind = K::PadMove;
            r.code = static_cast<uint8_t>(e.id);
            r.x = e.value;
            break;
    }
    return r;
}

// The reverse of replayEventOf, and it needs the list of texts that the event was made with.
InputEvent inputEventOf(const ReplayEvent& r, const std::vector<std::string>& texts) {
    using K = ReplayEvent::Kind;
    InputEvent e;
    switch (r.kind) {
        case K::KeyDown:
        case K::KeyUp:
            e.kind = r.kind == K::KeyDown ? InputEvent::KeyDown : InputEvent::KeyUp;
            e.key = static_cast<Key>(r.code);
            break;
        case K::MouseDown:
        case K::MouseUp:
            e.kind = r.kind == K::MouseDown ? InputEvent::MouseDown : InputEvent::MouseUp;
            e.id = r.code;
            e.at = {r.x, r.y};
            break;
        case K::MouseMove:
            e.kind = InputEvent::MouseMove;
            e.at = {r.x, r.y};
            break;
        case K::Wheel:
            e.kind = InputEvent::Wheel;
            e.value = r.x;
            break;
        case K::Touch:
            e.kind = InputEvent::TouchEv;
            e.id = r.id;
            e.phase = static_cast<TouchPhase>(r.code);
            e.at = {r.x, r.y};
            break;
        case K::Text:
            e.kind = InputEvent::Text;
            // An index outside the list gives an empty text rather than a read out of bounds.
            e.text = r.text < texts.size() ? texts[r.text] : std::string();
            break;
        case K::Focus:
            e.kind = InputEvent::Focus;
            e.gained = r.code != 0;
            break;
        case K::PadDown:
        case K::PadUp:
            e.kind = r.kind == K::PadDown ? InputEvent::PadDown : InputEvent::PadUp;
            e.id = r.code;
            break;
        case K::PadMove:
            e.kind = InputEvent::PadMove;
            e.id = r.code;
            e.value = r.x;
            break;
        // Nothing to convert: the caller gets a default InputEvent back, so isInputEvent should be
        // asked first.
        case K::Screen:
        case K::RunnerAction:
            break;
    }
    return e;
}

// The order of the writes is the format, and readBody has to change along with it. Nothing is held
// against ReplayLimits here; a replay beyond them is encoded and then refused on reading.
std::string encodeReplayBody(const Replay& replay) {
    Writer w;
    const ReplayStart& s = replay.start;
    w.text(s.scene);
    w.u8(s.loadedInFirstFrame ? 1 : 0);
    w.text(s.platform);
    w.varint(static_cast<uint32_t>(s.screenWidth));
    w.varint(static_cast<uint32_t>(s.screenHeight));
    writeCarry(w, s.carry);
    w.varint(s.settings.size());
    for (const StoredValue& v : s.settings) {
        w.text(v.key);
        w.u8(v.isText ? 1 : 0);
        if (v.isText) w.text(v.text);
        else w.signedVarint(v.number);
    }
    const ReplayClaim& c = replay.claim;
    w.text(c.mode);
    w.varint(c.runStartFrame);
    w.varint(c.endFrame);
    w.signedVarint(c.score);
    w.varint(c.outcome);
    writeFrameTimes(w, replay.frameTimes);

    // Events in groups of one frame: the frames since the previous group, then the count.
    size_t groups = 0;
    // The number of groups comes before the groups, so they are counted in a pass of their own.
    // Events must be sorted by frame, otherwise one frame would make several groups.
    for (size_t k = 0; k < replay.events.size(); ++k)
        if (k == 0 || replay.events[k].frame != replay.events[k - 1].frame) ++groups;
    w.varint(groups);
    uint32_t lastFrame = 0;
    for (size_t k = 0; k < replay.events.size();) {
        const uint32_t f = replay.events[k].frame;
        size_t end = k;
        while (end < replay.events.size() && replay.events[end].frame == f) ++end;
        // Events in frames 0, 0 and 5 make two groups, written as gap 0 with 2 events and gap 5
        // with 1. The subtraction is unsigned, so a frame lower than the last one would wrap to a
        // huge gap.
        w.varint(f - lastFrame);
        lastFrame = f;
        w.varint(end - k);
        for (; k < end; ++k) writeEvent(w, replay.events[k], replay.texts);
    }

    w.varint(replay.http.size());
    for (const HttpExchange& x : replay.http) {
        w.signedVarint(x.serial);
        w.signedVarint(x.startedFrame);
        w.varint(static_cast<uint64_t>(x.handedFrame));
        w.varint(static_cast<uint8_t>(x.phase));
        w.signedVarint(x.status);
        w.text(x.error);
        w.text(x.body);
        w.text(x.url);
    }
    // bytes() returns a reference to the writer's string, so the move is needed to hand the buffer
    // over without a copy.
    return std::move(w.bytes());
}

std::string packReplay(const Replay& replay) { return packReplayBody(encodeReplayBody(replay), replay.gameVersion); }

// Takes an encoded body, so a caller can pack bytes of its own under a chosen format version. The
// magic, format and game version come first, so unpackReplay can turn a file away before it
// inflates anything.
std::string packReplayBody(std::string_view body, std::string_view gameVersion, uint32_t formatVersion) {
    const std::string packed = deflateBytes(body);
    Writer w;
    w.bytes().append(kMagic, sizeof kMagic);
    w.varint(formatVersion);
    w.text(gameVersion.substr(0, kGameVersionBytes));
    w.varint(body.size());
    w.varint(packed.size());
    // The checksum is taken over the body before packing, so the reader checks the inflated result
    // and not just the packed bytes.
    const uint32_t crc = crc32Of(body);
    for (int i = 0; i < 4; ++i) w.u8(static_cast<uint8_t>(crc >> (8 * i)));
    w.bytes().append(packed);
    return std::move(w.bytes());
}

bool unpackReplay(std::string_view bytes, std::string_view gameVersion, Replay& out, std::string& error) {
    // Old contents are dropped first. After a refusal out may hold the part read so far, so it
    // should be used only when the result is true.
    out = Replay{};
    try {
        if (bytes.size() > ReplayLimits::kFileBytes)
            throw Refused("it is larger than " + std::to_string(ReplayLimits::kFileBytes >> 20) + " MiB");
        if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
            throw Refused("it is not a Vollary replay");
        Reader head(bytes.substr(sizeof kMagic));
        const uint64_t format = head.varint();
        // Tested before the rest of the header, whose layout depends on the format.
        if (format != kReplayFormatVersion)
            throw Refused("it has replay format " + std::to_string(format) + "; this game reads format " +
                          std::to_string(kReplayFormatVersion));
        out.gameVersion = head.text(kGameVersionBytes, "game version");
        // The version has to match exactly; an older or newer one is refused alike.
        if (out.gameVersion != gameVersion)
            throw Refused("it was recorded by Vollary " + quotedText(out.gameVersion) + "; this is Vollary " +
                          std::string(gameVersion));
        const uint64_t bodySize = head.varint();
        const uint64_t packedSize = head.varint();
        uint32_t crc = 0;
        for (int i = 0; i < 4; ++i) crc |= static_cast<uint32_t>(head.u8()) << (8 * i);
        // The announced size is held against the limit before inflating, as it is handed to
        // inflateBytes.
        if (bodySize > ReplayLimits::kBodyBytes)
            throw Refused("it unpacks to more than " + std::to_string(ReplayLimits::kBodyBytes >> 20) + " MiB");
        // The packed bytes must fill the rest of the file exactly. Too few and too many get
        // different messages.
        if (packedSize != head.left()) throw Refused(packedSize > head.left() ? "it is truncated" : "it has bytes after its end");
        std::string body, why;
        // The packed data starts where the header reader stopped, which is left() bytes before the
        // end.
        if (!inflateBytes(bytes.substr(bytes.size() - head.left()), bodySize, body, why))
            throw Refused("it is corrupted (" + why + ")");
        if (body.size() != bodySize) throw Refused("it is corrupted (its body has the wrong size)");
        if (crc32Of(body) != crc) throw Refused("it is corrupted (its checksum does not match)");
        Reader r(body);
        readBody(r, out);
    } catch (const Refused& e) {
        error = e.what();
        return false;
    }
    return true;
}

// Each failure puts a whole sentence with the path in error. The reason from unpackReplay is set
// in after it, as in "is refused: it is truncated".
bool loadReplayFile(const std::string& path, std::string_view gameVersion, Replay& out, std::string& error) {
    std::error_code ec;
    // The form with an error code reports a missing file without throwing. The size is needed
    // first, so that the limit is tested before a buffer of that size is allocated.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read replay " + quotedText(path, '\'');
        return false;
    }
    if (size > ReplayLimits::kFileBytes) {
        error = "replay " + quotedText(path, '\'') + " is larger than " + std::to_string(ReplayLimits::kFileBytes >> 20) +
                " MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that has become shorter since its size was taken makes the read fail, so a
    // half-filled buffer is not unpacked.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read replay " + quotedText(path, '\'');
        return false;
    }
    std::string why;
    if (!unpackReplay(bytes, gameVersion, out, why)) {
        error = "replay " + quotedText(path, '\'') + " is refused: " + why;
        return false;
    }
    return true;
}

}  // namespace vollary
