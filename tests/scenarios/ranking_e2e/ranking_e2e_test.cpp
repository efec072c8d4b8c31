// The game's ranking client against the real ranking server, end to end: one player sets a
// nickname in the start menu, flies an arcade run whose score is sent at the game over, then finds
// their own row, marked, in the global, weekly and daily rankings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "server/ranking_server.h"
#include "server/sqlite_ranking_storage.h"
#include "start_menu_script.h"

using namespace vollary::test;
namespace srv = vollary::server;

namespace {

constexpr const char* kDevice = "e2e-device-0000000001";

// Rows of the ranking list: the labels after the tab buttons, as the start menu draws them.
std::vector<json> rankingRows(const json& snapshot) {
    std::vector<json> rows;
    bool inList = false;
    for (const auto& c : snapshot["gui"]) {
        if (c["kind"] == "scrollview") inList = true;
        if (inList && c["kind"] == "label") rows.push_back(c);
    }
    return rows;
}

const json* ownRow(const json& snapshot) {
    static json found;
    for (const auto& r : rankingRows(snapshot))
        if (isOwnRowColour(r["style"]["textColor"])) {
            found = r;
            return &found;
        }
    return nullptr;
}

}  // namespace

class RankingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        storage = std::make_unique<srv::SqliteRankingStorage>(dir.path() / "ranking.db");
        srv::ServerOptions o;
        o.port = 0;
        o.threads = 8;
        o.log = [](const std::string&) {};
        server = std::make_unique<srv::RankingServer>(*storage, o);
        url = "http://127.0.0.1:" + std::to_string(server->start());
        // Two other players already ranked today.
        const auto now = std::chrono::system_clock::now();
        std::vector<srv::ScoreRecord> others;
        for (int k = 0; k < 2; ++k) {
            srv::ScoreRecord r;
            r.token = "other-" + std::to_string(k);
            r.name = k == 0 ? "Heron" : "Finch";
            r.points = k == 0 ? 1000 : 1;
            r.os = "android";
            r.mode = "Arcade";
            r.at = now;
            others.push_back(r);
        }
        storage->recordScores(others);
    }
    HeadlessResult run(std::vector<std::string> args, const std::string& script) {
        args.insert(args.end(), {"--ranking-url", url, "--device-id", kDevice, "--seed", "3"});
        return runHeadless(args, script, (dir.path() / "data").string());
    }

    TempDir dir;
    std::unique_ptr<srv::SqliteRankingStorage> storage;
    std::unique_ptr<srv::RankingServer> server;
    std::string url;
};

TEST_F(RankingEndToEnd, NicknameScoreAndTheThreeRankingsWithTheOwnRow) {
    // 1. The nickname, set on the nickname screen.
    MenuScript nick;
    nick.click("Ranking (0)")
        .click("Change my nick")
        .click("Player", "textfield")
        .text("\b\b\b\b\b\bWren")
        .click("OK")
        .wait(120);
    auto a = runMenu(nick, {"--ranking-url", url, "--device-id", kDevice}, (dir.path() / "data").string());
    ASSERT_EQ(a.status, 0) << a.stderrText;
    const json& afterNick = a.dump["snapshots"].back();
    EXPECT_EQ(afterNick["settings"]["nick"], "Wren");
    EXPECT_EQ(afterNick["settings"]["nickSynchronized"], 1);

    // 2. An arcade run: the autopilot flies, then the flap loses its strength and the bird falls.
    const std::string flight = R"([
      {"frame": 1500, "set": {"object": "Bird", "component": "FPlayerVerticalMovement", "field": "jumpVelocity", "value": 0}},
      {"frame": 1799, "dump": true}
    ])";
    auto b = run({"--scene", "Zintaro", "--autopilot", "--frames", "1800"}, flight);
    ASSERT_EQ(b.status, 0) << b.stderrText;
    const json& afterRun = b.dump["snapshots"].back();
    const int tubes = afterRun["settings"]["Tubes"];
    EXPECT_GT(tubes, 3);
    EXPECT_EQ(afterRun["settings"]["scoreSynchronized"], 1) << "the server accepted the score";
    bool sent = false;
    for (const auto& snap : b.dump["snapshots"])
        for (const auto& h : snap["http"]) {
            const std::string u = h["url"];
            sent = sent || (u.find("/game/score/1?") != std::string::npos &&
                            u.find("points=" + std::to_string(tubes)) != std::string::npos &&
                            u.find("mode=Arcade") != std::string::npos);
            EXPECT_EQ(u.find(kDevice), std::string::npos) << "the device identifier is masked in the dump";
        }
    EXPECT_TRUE(sent);

    // 3. The three rankings: the own row is there, marked, with the nickname and the score.
    MenuScript rank;
    const std::string button = "Ranking (" + std::to_string(tubes) + ")";
    // The ranking screen opens on the daily list.
    rank.click(button).wait(120).dump().click("Weekly").wait(120).dump().click("Global").wait(120).dump();
    auto c = runMenu(rank, {"--ranking-url", url, "--device-id", kDevice}, (dir.path() / "data").string());
    ASSERT_EQ(c.status, 0) << c.stderrText;
    const auto& snaps = c.dump["snapshots"];
    ASSERT_GE(snaps.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k == 0 ? "daily" : k == 1 ? "weekly" : "global");
        const json* mine = ownRow(snaps[k]);
        ASSERT_NE(mine, nullptr) << snaps[k]["gui"].dump();
        EXPECT_EQ((*mine)["text"], "2\tWren\t" + std::to_string(tubes));
        const auto rows = rankingRows(snaps[k]);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0]["text"], "1\tHeron\t1000");
        EXPECT_FALSE(isOwnRowColour(rows[0]["style"]["textColor"]));
    }
    std::vector<std::string> paths;
    for (const auto& snap : snaps)
        for (const auto& h : snap["http"]) paths.push_back(h["url"]);
    auto has = [&](const std::string& part) {
        for (const auto& p : paths)
            if (p.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("/game/ranking/global/1?token="));
    EXPECT_TRUE(has("/game/ranking/week/1?token="));
    EXPECT_TRUE(has("/game/ranking/day/1?token="));
}

TEST_F(RankingEndToEnd, ANewNicknameShowsInTheRankingThatFollowsOK) {
    // The player is ranked today as "Wren"; renaming to "Kite" must show "Kite" in the list that
    // the nickname screen's "OK" brings up, not the name the server knew before the rename.
    srv::ScoreRecord mine;
    mine.token = kDevice;
    mine.name = "Wren";
    mine.points = 50;
    mine.os = "linux";
    mine.mode = "Arcade";
    mine.at = std::chrono::system_clock::now();
    storage->recordScores({mine});
    // Stored as a player who synchronised long ago, so the start menu sends nothing of its own.
    auto stored = run(
        {"--scene", "RunnerTest", "--frames", "2"},
        R"([{"frame": 0, "settings": {"nick": "Wren", "Tubes": 50, "nickSynchronized": 1, "scoreSynchronized": 1}}])");
    ASSERT_EQ(stored.status, 0) << stored.stderrText;
    MenuScript rename;
    rename.click("Ranking (50)")
        .wait(60)
        .click("Change my nick")
        .click("Wren", "textfield")
        .text("\b\b\b\bKite")
        .click("OK")
        .wait(120);
    auto r = runMenu(rename, {"--ranking-url", url, "--device-id", kDevice}, (dir.path() / "data").string());
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& last = r.dump["snapshots"].back();
    const json* own = ownRow(last);
    ASSERT_NE(own, nullptr) << last["gui"].dump();
    EXPECT_EQ((*own)["text"], "2\tKite\t50");

    // The download after "OK" starts only once the name reply has been handed to the game.
    int nameHanded = -1, rankingAfter = -1;
    for (const auto& snap : r.dump["snapshots"])
        for (const auto& h : snap["http"]) {
            const std::string u = h["url"];
            if (u.find("/user/name/1/") != std::string::npos && u.find("name=Kite") != std::string::npos)
                nameHanded = h.value("handedFrame", -1);
            if (nameHanded >= 0 && u.find("/game/ranking/day/1?") != std::string::npos)
                rankingAfter = h["startedFrame"];
        }
    ASSERT_GE(nameHanded, 0);
    EXPECT_GE(rankingAfter, nameHanded);
}
