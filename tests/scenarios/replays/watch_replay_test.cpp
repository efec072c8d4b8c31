// "Watch best run" plays the kept best arcade run in an engine of its own: the flight scene with
// the "Replay" label, then the menu again; nothing the replay does is stored, and its HTTP client
// sends nothing (it hands over the recorded replies).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/net/http_client.h"
#include "engine/runtime/replay.h"
#include "tests/support/headless_run.h"

using namespace vollary::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every kept replay with its bytes.
std::map<std::string, std::string> keptFiles(const fs::path& dataDir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dataDir / "replays", ec))
        out[e.path().filename().string()] = bytesOf(e.path());
    return out;
}

bool hasReplayLabel(const json& snapshot) {
    for (const auto& o : snapshot["overlays"])
        if (o["object"] == "ReplayLabel" && o["text"] == "Replay") return true;
    return false;
}

// Into the arcade, two flaps, a crash: the game keeps the run as its best.
const char* kFlyOnce = R"([
    {"frame": 5, "click": "Start Game"}, {"frame": 10, "click": "Play Arcade"},
    {"frame": 60, "key": "space", "action": "down"}, {"frame": 62, "key": "space", "action": "up"},
    {"frame": 90, "key": "space", "action": "down"}, {"frame": 92, "key": "space", "action": "up"}
])";

// The menu, with the best run watched from frame 25 when `replayFrames` is given; snapshots every
// 20 frames, and every frame around the replay's last one, where its score is posted.
std::string menuScript(size_t replayFrames = 0) {
    json s = json::array({{{"frame", 5}, {"click", "Start Game"}}, {{"frame", 20}, {"dump", true}}});
    if (replayFrames) {
        s.push_back({{"frame", 25}, {"click", "Watch best run"}});
        for (size_t f = 60; f < 880; f += 20) s.push_back({{"frame", f}, {"dump", true}});
        for (size_t f = 20 + replayFrames; f < 34 + replayFrames; ++f) s.push_back({{"frame", f}, {"dump", true}});
    }
    return s.dump();
}

}  // namespace

TEST(WatchReplay, TheBestRunPlaysWithItsLabelAndLeavesEveryStoredValueAsItWas) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    auto first = runHeadless({"--frames", "400", "--record", (dir.path() / "s.vrp").string()}, kFlyOnce, data.string());
    ASSERT_EQ(first.status, 0) << first.stderrText;
    ASSERT_TRUE(fs::exists(data / "replays" / "best-arcade.vrp"));

    // The same menu visit twice, from the same data, once watching the best run to its end.
    fs::copy(data, dir.path() / "watched", fs::copy_options::recursive);
    vollary::Replay best;
    std::string why;
    ASSERT_TRUE(vollary::loadReplayFile((data / "replays" / "best-arcade.vrp").string(), "1.6", best, why)) << why;
    auto plain = runHeadless({"--frames", "900"}, menuScript(), data.string());
    auto watched = runHeadless({"--frames", "900"}, menuScript(best.frameTimes.size()), (dir.path() / "watched").string());
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    ASSERT_EQ(watched.status, 0) << watched.stderrText;

    const auto& during = watched.dump["snapshots"][1];
    EXPECT_EQ(during["scene"], "Zintaro");
    EXPECT_TRUE(hasReplayLabel(during));
    // The player's token stays masked in what the replay shows, as in the game's own lines; the
    // replay's score post is there, as the recording had it.
    const std::string token = bytesOf(data / "device-id").substr(0, 16);
    ASSERT_EQ(token.size(), 16u);
    bool sawPost = false;
    for (const auto& s : watched.dump["snapshots"]) {
        if (s["scene"] != "Zintaro") continue;
        EXPECT_EQ(s.dump().find(token), std::string::npos) << "the token in the clear in frame " << s["frame"];
        for (const auto& h : s["http"]) sawPost = sawPost || h["url"].get<std::string>().find("/game/score/") != std::string::npos;
    }
    EXPECT_TRUE(sawPost);
    const auto& after = watched.dump["snapshots"].back();
    EXPECT_EQ(after["scene"], "StartMenu") << "the menu comes back once the replay has ended";
    EXPECT_FALSE(hasReplayLabel(after));

    // Nothing the replay did is kept: the stored values, the kept replays and the requests are those
    // of the visit that did not watch.
    EXPECT_EQ(after["settings"], plain.dump["snapshots"].back()["settings"]);
    EXPECT_EQ(keptFiles(dir.path() / "watched"), keptFiles(data));
    auto liveRequests = [](const json& dump) {
        json urls = json::array();
        for (const auto& s : dump["snapshots"])
            if (s["scene"] == "StartMenu")
                for (const auto& h : s["http"]) urls.push_back(h["url"]);
        return urls;
    };
    EXPECT_EQ(liveRequests(watched.dump), liveRequests(plain.dump));
}

// A replay's HTTP client starts no transfer: each request gets its recorded reply, in the recorded
// frame and phase, and one the recording never saw answered never ends.
TEST(WatchReplay, APlayedBackClientSendsNothingAndHandsOverTheRecordedReplies) {
    vollary::HttpClient client;
    client.playBack({{0, 0, 2, vollary::HandOverPhase::Poll, 200, "", "{\"ok\":1}", "u"},
                     {1, 0, 1, vollary::HandOverPhase::FrameStart, 0, "Couldn't connect", "", "u"}});
    client.beginFrame(0);
    auto a = client.get("http://127.0.0.1:9/first");
    auto b = client.get("http://127.0.0.1:9/second");
    auto c = client.get("http://127.0.0.1:9/third");
    EXPECT_EQ(client.inFlight(), 0u);
    client.poll();
    EXPECT_FALSE(a->done());
    client.beginFrame(1);
    EXPECT_TRUE(b->done());
    EXPECT_EQ(b->error(), "Couldn't connect");
    client.poll();
    EXPECT_FALSE(a->done());
    client.beginFrame(2);
    EXPECT_FALSE(a->done()) << "a reply of the poll phase waits for the poll";
    client.poll();
    EXPECT_TRUE(a->done());
    EXPECT_EQ(a->body(), "{\"ok\":1}");
    EXPECT_EQ(a->handedFrame(), 2);
    for (int f = 3; f < 10; ++f) {
        client.beginFrame(static_cast<uint64_t>(f));
        client.poll();
    }
    EXPECT_FALSE(c->done());
    EXPECT_EQ(client.inFlight(), 0u);
}

// Bad replays: the headless runner refuses each with exit 2, one line, and nothing written to the
// data dir; a damaged best run in the menu says so under its button instead of playing.
TEST(BadReplays, AreRefusedWithOneLineAndExit2AndTheMenuSaysSo) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    auto first = runHeadless({"--frames", "400", "--record", (dir.path() / "good.vrp").string()}, kFlyOnce,
                             data.string());
    ASSERT_EQ(first.status, 0) << first.stderrText;
    const std::string good = bytesOf(dir.path() / "good.vrp");
    std::string flipped = good;
    flipped[flipped.size() - 2] = static_cast<char>(flipped[flipped.size() - 2] ^ 0x40);
    std::string otherVersion = good;
    otherVersion[8] = '5';  // "1.6" as "1.5": magic, format, length, then the version
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "truncated"},
        {"corrupted", flipped, "corrupted"},
        {"another game version", otherVersion, "recorded by Vollary \"1.5\""},
        {"not a replay", "{\"frames\": []}", "not a Vollary replay"},
        {"oversized", std::string(9 << 20, 'x'), "larger than 8 MiB"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "bad.vrp";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const fs::path fresh = dir.path() / "fresh";
        auto r = runHeadless({"--replay", file.string()}, "[]", fresh.string());
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.stderrText.find(c.says), std::string::npos) << c.name << ": " << r.stderrText;
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << c.name << ": " << r.stderrText;
        EXPECT_FALSE(fs::exists(fresh)) << c.name << ": the data dir was written";
    }

    // The kept best run damaged on disk: the menu offers it and says why it cannot play.
    std::ofstream(data / "replays" / "best-arcade.vrp", std::ios::binary | std::ios::trunc) << flipped;
    const std::string script = R"([{"frame": 5, "click": "Start Game"}, {"frame": 20, "click": "Watch best run"},
                                   {"frame": 30, "dump": true}])";
    auto menu = runHeadless({"--frames", "40"}, script, data.string());
    ASSERT_EQ(menu.status, 0) << menu.stderrText;
    const auto& s = menu.dump["snapshots"][0];
    EXPECT_EQ(s["scene"], "StartMenu");
    bool said = false;
    for (const auto& c : s["gui"])
        said = said || (c["kind"] == "label" && c["text"].get<std::string>().find("cannot be played") != std::string::npos);
    EXPECT_TRUE(said) << "no message under the button";
}
