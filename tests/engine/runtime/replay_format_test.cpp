// The replay file: what is written reads back the same, and anything else (truncated, corrupted,
// oversized, of another version, hand-edited) is refused with one line, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "engine/runtime/replay.h"
#include "engine/runtime/replay_packing.h"

using namespace vollary;

namespace {

// The version the reader is told it runs as; sample() carries it too, so an unedited sample passes
// the version check. The hand-built header in the bomb test writes the byte 3 before this string,
// which is its length, so a longer or shorter version needs that byte changed as well.
constexpr const char* kVersion = "1.6";

// The good replay the other tests edit, pack or mutate. They rely on its shape: 12 frames, a key
// event first, a text event last, settings in order. Change one of these and the edits in the
// refusal table may hit something else.
Replay sample() {
    Replay r;
    r.gameVersion = kVersion;
    r.start.scene = "Zintaro";
    r.start.loadedInFirstFrame = true;
    r.start.platform = "linux";
    r.start.screenWidth = 1280;
    r.start.screenHeight = 720;
    r.start.carry.frame = 77;
    // Built from two sums, 1.25 and 1/60, and compared without tolerance after reading back, so
    // the stored form must not round it.
    r.start.carry.elapsed.add(1.25);
    r.start.carry.elapsed.add(1.0 / 60.0);
    r.start.carry.lastDt = 1.0 / 60.0;
    r.start.carry.firstFrame = false;
    r.start.carry.random.seed = 99;
    // Four different words, so a swapped or repeated one shows: the first is 0x0123456789abcdef,
    // the second twice that, 0x02468acf13579bde.
    for (int i = 0; i < 4; ++i) r.start.carry.random.words[i] = 0x0123456789abcdefULL * (i + 1);
    r.start.carry.physicsRemainder = 0.0125;
    r.start.carry.input.heldKeys = {Key::Shift};
    r.start.carry.input.heldButtons = 2;
    r.start.carry.input.mouse = {12.5f, -3.f};
    r.start.carry.input.touches = {Touch{3, TouchPhase::Stationary, {10.f, 20.f}, {0.f, 0.f}}};
    r.start.carry.input.vertical = -0.5f;
    // Kept sorted by name, since the reader refuses settings out of order; one case below swaps
    // the first two to show it.
    r.start.settings = {{"Nick", true, 0, "Wren"}, {"PitchOn", false, 1, ""}, {"Tubes", false, 12, ""}};
    // The 4 is the score checked after reading back. The run must lie inside the 12 frames,
    // numbered 0 to 11; a case below sets endFrame to 12 and is refused.
    r.claim = {"arcade", 3, 9, 4, 1};
    // Frames 0 to 5 last 17/1024 s, which a double holds exactly, and frames 6 to 11 last 1/60 s,
    // which it can only round. Both kinds must come back bit for bit.
    for (int f = 0; f < 12; ++f) r.frameTimes.push_back(f < 6 ? 17.0 / 1024.0 : 1.0 / 60.0);
    // Appends in call order, so the calls below go by rising frame. It leaves id2 and text at
    // their defaults, which is why the screen and text events are filled in by hand.
    auto add = [&](uint32_t frame, ReplayEvent::Kind kind, uint8_t code, float x = 0, float y = 0, int id = 0) {
        ReplayEvent e;
        e.frame = frame;
        e.kind = kind;
        e.code = code;
        e.x = x;
        e.y = y;
        e.id = id;
        r.events.push_back(e);
    };
    add(0, ReplayEvent::Kind::KeyDown, static_cast<uint8_t>(Key::Space));
    add(0, ReplayEvent::Kind::MouseMove, 0, 640.f, 360.25f);
    add(2, ReplayEvent::Kind::KeyUp, static_cast<uint8_t>(Key::Space));
    // Negative x and id, so a sign lost on the way shows.
    add(3, ReplayEvent::Kind::Touch, static_cast<uint8_t>(TouchPhase::Began), -4.f, 5.f, -7);
    add(4, ReplayEvent::Kind::Wheel, 0, -1.5f);
    add(5, ReplayEvent::Kind::Focus, 0);
    ReplayEvent screen;
    screen.frame = 6;
    screen.kind = ReplayEvent::Kind::Screen;
    screen.id = 720;
    screen.id2 = 1280;
    r.events.push_back(screen);
    // The event holds an index into r.texts, not the string: 0 means the first text, pushed just
    // below. It must stay the last event, because tests reach it through events.back().
    ReplayEvent text;
    text.frame = 7;
    text.kind = ReplayEvent::Kind::Text;
    text.text = 0;
    r.texts.push_back("Wrén");
    r.events.push_back(text);
    // One reply that succeeded with a body and one that failed with an error text, handed over in
    // different phases. Pushing the first again makes two replies to one request, which is
    // refused.
    r.http.push_back({0, 2, 3, HandOverPhase::FrameStart, 200, "", "{\"ok\":1}", "http://h/game/score/1?token=****"});
    r.http.push_back({-1, -5, 4, HandOverPhase::Poll, 0, "Couldn't connect", "", "http://h/user/name/1/****"});
    return r;
}

// Edits a fresh sample and returns the bare body. packReplayBody then wraps it as a well-formed
// file, so the refusal comes from the check on the edited field and not from the checksum.
std::string bodyWith(const std::function<void(Replay&)>& edit) {
    Replay r = sample();
    edit(r);
    return encodeReplayBody(r);
}

// Returns the reason, or "accepted", a word that contains none of the texts the tests search for,
// so a file wrongly let through fails its case.
std::string refusal(std::string_view bytes) {
    Replay out;
    std::string why;
    if (unpackReplay(bytes, kVersion, out, why)) return "accepted";
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    return why;
}

}  // namespace

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    const Replay r = sample();
    const std::string bytes = packReplay(r);
    Replay back;
    std::string why;
    ASSERT_TRUE(unpackReplay(bytes, kVersion, back, why)) << why;
    // Encoding again gives the same body: every field came back.
    EXPECT_EQ(encodeReplayBody(back), encodeReplayBody(r));
    // Equal encodings cannot reveal a field the encoder itself leaves out, so some values are also
    // compared directly.
    EXPECT_EQ(back.start.carry.elapsed.value(), r.start.carry.elapsed.value());
    EXPECT_EQ(back.start.carry.input.touches.size(), 1u);
    EXPECT_EQ(back.texts.at(back.events.back().text), "Wrén");
    EXPECT_EQ(back.frameTimes, r.frameTimes);
    EXPECT_EQ(back.claim.score, 4);
}

TEST(ReplayFormat, BadFilesAreRefusedWithOneLineSayingWhy) {
    const std::string good = packReplay(sample());
    const std::string body = encodeReplayBody(sample());
    // XOR with a nonzero value changes the byte whatever it was. The string is taken by value, so
    // the good file stays intact for the next case.
    auto flip = [](std::string s, size_t at) {
        s[at] = static_cast<char>(s[at] ^ 0x5a);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Cases run from the outer file inward: magic, header, packed data, checksum, then the fields
    // of the body. The checksum case flips the byte just before the packed data, found by
    // deflating the body again, so deflateBytes must give the same length as inside packReplay.
    // Frame 12 is the first one outside, as the frames are 0 to 11.
    const Case cases[] = {
        {"empty", "", "not a Vollary replay"},
        {"another file", "PK\x03\x04 a zip file", "not a Vollary replay"},
        {"magic only", "VRPL", "ends too soon"},
        {"truncated in its header", good.substr(0, 8), "ends too soon"},
        {"truncated in its body", good.substr(0, good.size() - 5), "truncated"},
        {"a byte more", good + "x", "bytes after its end"},
        {"a packed byte changed", flip(good, good.size() - 3), "corrupted"},
        {"its checksum changed", flip(good, good.size() - deflateBytes(body).size() - 1), "checksum does not match"},
        {"a later format", packReplayBody(body, kVersion, 2), "format 2; this game reads format 1"},
        {"another game version", packReplayBody(body, "1.5"), "recorded by Vollary \"1.5\"; this is Vollary 1.6"},
        {"over the file cap", std::string("VRPL") + std::string(ReplayLimits::kFileBytes, 'x'), "larger than 8 MiB"},
        {"a frame time of 11 s", packReplayBody(bodyWith([](Replay& r) { r.frameTimes[3] = 11.0; }), kVersion),
         "frame time outside 0 to 10 s"},
        {"a negative frame time", packReplayBody(bodyWith([](Replay& r) { r.frameTimes[0] = -1.0 / 64; }), kVersion),
         "frame time outside"},
        {"an event past the last frame", packReplayBody(bodyWith([](Replay& r) { r.events.back().frame = 12; }), kVersion),
         "outside its frames"},
        {"an unknown key", packReplayBody(bodyWith([](Replay& r) { r.events[0].code = 200; }), kVersion), "as a key"},
        {"a run outside its frames", packReplayBody(bodyWith([](Replay& r) { r.claim.endFrame = 12; }), kVersion),
         "run lies outside"},
        {"a screen without pixels", packReplayBody(bodyWith([](Replay& r) { r.start.screenWidth = 0; }), kVersion),
         "no pixels"},
        {"settings out of order",
         packReplayBody(bodyWith([](Replay& r) { std::swap(r.start.settings[0], r.start.settings[1]); }), kVersion),
         "out of order"},
        {"two replies to one request",
         packReplayBody(bodyWith([](Replay& r) { r.http.push_back(r.http.front()); }), kVersion), "two HTTP replies"},
        {"a body with a byte more", packReplayBody(body + "z", kVersion), "bytes after its end"},
        {"a body cut short", packReplayBody(body.substr(0, body.size() - 1), kVersion), "ends too soon"},
    };
    // Uses EXPECT, so one failing case does not hide the ones after it.
    for (const Case& c : cases) {
        const std::string why = refusal(c.bytes);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

// Caps hold at their edge: a replay of exactly the most frames reads, one more is refused before
// its frames are made; the same for events in one frame.
TEST(ReplayFormat, FrameAndEventCapsHoldAtTheirEdge) {
    // With events and claim cleared, the frame count is all that is left to refuse. Equal frame
    // times deflate so well that even the full count stays under the file cap.
    auto withFrames = [](uint32_t n) {
        return packReplayBody(bodyWith([n](Replay& r) {
                                  r.frameTimes.assign(n, 1.0 / 64);
                                  r.events.clear();
                                  r.claim = {};
                              }),
                              kVersion);
    };
    EXPECT_EQ(refusal(withFrames(ReplayLimits::kFrames)), "accepted");
    EXPECT_NE(refusal(withFrames(ReplayLimits::kFrames + 1)).find("at most 4194304"), std::string::npos);
    // Puts all n events in frame 1, which exists among the sample's 12, so only the count per
    // frame can be refused.
    auto withEvents = [](uint32_t n) {
        return packReplayBody(bodyWith([n](Replay& r) {
                                  ReplayEvent e;
                                  e.frame = 1;
                                  e.kind = ReplayEvent::Kind::KeyDown;
                                  r.events.assign(n, e);
                              }),
                              kVersion);
    };
    EXPECT_EQ(refusal(withEvents(ReplayLimits::kEventsPerFrame)), "accepted");
    EXPECT_NE(refusal(withEvents(ReplayLimits::kEventsPerFrame + 1)).find("events in one frame"), std::string::npos);
}

// A small file that says it unpacks to more than the body cap, or that unpacks to more than it
// says, stops at the cap instead of filling memory.
TEST(ReplayFormat, ADecompressionBombStopsAtItsCap) {
    constexpr size_t kLimit = 1 << 20;
    const std::string zeros(kLimit + 1, '\0');
    const std::string packed = deflateBytes(zeros);
    // Makes sure the input really is a bomb: deflate packs a long run of zeros about a thousand to
    // one, so 1048577 bytes shrink to little more than 1 KiB.
    ASSERT_LT(packed.size(), 4096u);
    std::string plain, why;
    // The same data passes when the limit equals its size and fails when the limit is one byte
    // less.
    EXPECT_TRUE(inflateBytes(packed, kLimit + 1, plain, why)) << why;
    EXPECT_EQ(plain.size(), kLimit + 1);
    EXPECT_FALSE(inflateBytes(packed, kLimit, plain, why));
    EXPECT_NE(why.find("more than it says"), std::string::npos) << why;
    // A header that says more than the body cap is refused before anything is unpacked.
    std::string big = packReplayBody(std::string(100, 'a'), kVersion);
    // A header made by hand. Read as seven bits per byte, lowest first, the last five bytes say 1
    // << 28, or 256 MiB.
    const std::string saysHuge = std::string("VRPL\x01\x03") + kVersion + "\x80\x80\x80\x80\x01";
    // The size 100 takes one byte in the real header, the huge one takes five. saysHuge is 14
    // bytes long, so 14 - 4 = 10 is where the real file goes on after its size.
    EXPECT_NE(refusal(saysHuge + big.substr(saysHuge.size() - 4)).find("unpacks to more than 32 MiB"), std::string::npos);
}

// Mutations of a good file, in the packed bytes and in the body (with a checksum that matches, so
// the body's reader sees them): each is read or refused, nothing else.
TEST(ReplayFormat, MutatedFilesAreReadOrRefusedNeverMore) {
    const std::string good = packReplay(sample());
    const std::string body = encodeReplayBody(sample());
    // A fixed seed, so a failing round comes back when the same build runs again.
    std::mt19937 rng(2027);
    int refused = 0, read = 0;
    for (int round = 0; round < 6000; ++round) {
        // Even rounds damage the packed file and odd rounds the body, 3000 each.
        const bool inBody = round % 2 == 1;
        std::string s = inBody ? body : good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // Stops once the string is empty, as rng() % 0 would be undefined.
        for (int k = 0; k < edits && !s.empty(); ++k) {
            const size_t at = rng() % s.size();
            switch (rng() % 4) {
                case 0:
                    s[at] = static_cast<char>(rng());
                    break;
                case 1:
                    // May ask for more bytes than are left; erase then stops at the end.
                    s.erase(at, 1 + rng() % 8);
                    break;
                case 2:
                    s.insert(at, 1 + rng() % 3, static_cast<char>(rng()));
                    break;
                default:
                    // Cuts the string at a random place; at 0 it empties it, which ends the edits.
                    s.resize(at);
                    break;
            }
        }
        Replay out;
        std::string why;
        if (unpackReplay(inBody ? packReplayBody(s, kVersion) : s, kVersion, out, why)) {
            ++read;
            EXPECT_LE(out.frameTimes.size(), ReplayLimits::kFrames);
        } else {
            ++refused;
            EXPECT_FALSE(why.empty());
            EXPECT_EQ(why.find('\n'), std::string::npos);
        }
    }
    // Some mutations are rightly read, such as a byte replaced by itself or a value changed to
    // another valid one, so not every round must be refused.
    EXPECT_GT(refused, 5000);
    EXPECT_EQ(read + refused, 6000);
}
