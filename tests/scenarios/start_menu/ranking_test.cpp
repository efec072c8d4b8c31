// The ranking and nickname screens against the ranking server, started in this process on a free
// loopback port.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "server/ranking_server.h"
#include "server/sqlite_ranking_storage.h"
#include "start_menu_script.h"

using namespace vollary::test;
namespace srv = vollary::server;

namespace {

// Lets the headless game talk over HTTP to a server inside the test process and checks the ranking
// and nickname screens in the dumped snapshots. The fixture runs the real ranking server on a
// database in a temporary folder; other tests use small HTTP servers of their own to control
// delays and reply bytes. Such a server binds its port first, then listens on a second thread, and
// is stopped and joined once the run is over. The helpers pick the list rows out of a snapshot and
// find the first snapshot that no longer shows the loading text.
constexpr const char* kDevice = "start-menu-device-0001";

struct RankingServerFixture : ::testing::Test {
    // Declared first, so it is destroyed last, after the storage that keeps its database inside
    // it.
    TempDir dir;
    std::unique_ptr<srv::SqliteRankingStorage> storage;
    std::unique_ptr<srv::RankingServer> server;
    std::string url;

    void SetUp() override {
        storage = std::make_unique<srv::SqliteRankingStorage>(dir.path() / "ranking.db");
        srv::ServerOptions o;
        // Port 0 lets the system choose a free port, so test processes can run side by side.
        // start() returns the chosen number, which goes into the URL.
        o.port = 0;
        // Kept-alive connections each hold a request thread: leave room for all of the game's.
        o.threads = 8;
        o.log = [](const std::string&) {};
        server = std::make_unique<srv::RankingServer>(*storage, o);
        url = "http://127.0.0.1:" + std::to_string(server->start());
    }
    void TearDown() override {
        // The server goes first because it works on the storage: no request may still be running
        // when the storage is closed.
        server.reset();
        storage.reset();
    }

    // Twenty players with 100 down to 81 tubes today, and this device with `own`.
    void seed(int own) {
        std::vector<srv::ScoreRecord> records;
        // One time for all records puts them on the same daily board and keeps time from being a
        // difference between equal scores.
        const auto now = std::chrono::system_clock::now();
        for (int k = 0; k < 20; ++k) {
            srv::ScoreRecord r;
            r.token = "other-player-" + std::to_string(k);
            r.name = "Bird" + std::to_string(k + 1);
            r.points = 100 - k;
            r.os = "android";
            r.mode = "Arcade";
            r.at = now;
            records.push_back(r);
        }
        srv::ScoreRecord me;
        // The same token goes to the game as its device id in run(), and this link makes the
        // record the player's own row.
        me.token = kDevice;
        me.name = "Wren";
        // With 5 the device falls below the last bird's 81 and takes place 21. With 95 it is level
        // with Bird6, which has 100 - 5.
        me.points = own;
        me.os = "linux";
        me.mode = "Arcade";
        me.at = now;
        records.push_back(me);
        storage->recordScores(records);
    }

    // The test's own options come first, then the server address and the device id, so a test
    // names only what is special about it.
    HeadlessResult run(MenuScript& s, std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--ranking-url", url, "--device-id", kDevice});
        return runMenu(s, extra);
    }
};

// The rows of the ranking list: the labels inside the scroll view.
std::vector<json> listRows(const json& snap) {
    std::vector<json> rows;
    bool inside = false;
    // The gui entries form one flat list in drawing order. The scroll view's entry is followed by
    // its labels, so the rows run from there to the next control of another kind. Without a scroll
    // view the result is empty.
    for (const auto& c : snap["gui"]) {
        if (c["kind"] == "scrollview") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (c["kind"] != "label") break;
        rows.push_back(c);
    }
    return rows;
}

// The first snapshot whose list holds no "LOADING".
const json* firstLoaded(const json& snaps, size_t from = 0) {
    for (size_t k = from; k < snaps.size(); ++k) {
        auto rows = listRows(snaps[k]);
        // An error text counts as loaded too, which the test with the closed port relies on. The
        // pointer leads into the given snapshots, so these must outlive it.
        if (!rows.empty() && rows[0]["text"] != "LOADING") return &snaps[k];
    }
    return nullptr;
}

MenuScript& waitForReply(MenuScript& s) {
    // This adds 1200 frames of waiting and exactly 30 snapshots. Tests that address later
    // snapshots by number have to count these in.
    for (int k = 0; k < 30; ++k) s.wait(40).dump();
    return s;
}

TEST_F(RankingServerFixture, ShowsLoadingThenTheRowsWithTheGapAndTheOwnRow) {
    seed(5);
    MenuScript s;
    s.click("Ranking (0)").dump();
    waitForReply(s);
    auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    EXPECT_EQ(captions(snaps[0], {"label", "button"})[0], "Ranking");
    EXPECT_NE(control(snaps[0], "Weekly", "button"), nullptr);
    EXPECT_NE(control(snaps[0], "Global", "button"), nullptr);
    // The open tab is drawn as a label and the other two as buttons, so Daily must be found as one
    // and not as the other.
    EXPECT_EQ(control(snaps[0], "Daily", "button"), nullptr);
    EXPECT_NE(control(snaps[0], "Daily", "label"), nullptr);

    const json* loaded = firstLoaded(snaps);
    ASSERT_NE(loaded, nullptr) << "no reply in time";
    std::vector<std::string> texts;
    for (const auto& row : listRows(*loaded)) texts.push_back(row["text"]);
    std::vector<std::string> expected;
    // The points fall by one per place: place 1 has 101 - 1 = 100 and place 10 has 91.
    for (int k = 1; k <= 10; ++k)
        expected.push_back(std::to_string(k) + "\tBird" + std::to_string(k) + "\t" + std::to_string(101 - k));
    // Places 11 to 18 are left out and the marker stands for them. The list goes on with the two
    // places above the device's own.
    expected.push_back(". . .");
    expected.push_back("19\tBird19\t82");
    expected.push_back("20\tBird20\t81");
    // One row more than the expected ones is needed, the own row, which is checked apart through
    // its position and colour.
    ASSERT_GE(texts.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(expected.size())), expected);
    const auto rows = listRows(*loaded);
    const json& mine = rows.back();
    EXPECT_EQ(mine["text"].get<std::string>().rfind("21\t", 0), 0u) << mine["text"];
    EXPECT_TRUE(isOwnRowColour(mine["style"]["textColor"])) << mine["style"]["textColor"];
    // Without this a list drawn wholly in the highlight colour would pass.
    EXPECT_FALSE(isOwnRowColour(rows[0]["style"]["textColor"]));
    // The colour lives in a style of its own: the skin's label keeps its colour and size.
    EXPECT_EQ(mine["style"]["fontSize"], rows[0]["style"]["fontSize"]);
    EXPECT_EQ(mine["style"]["margin"], rows[0]["style"]["margin"]);
}

TEST_F(RankingServerFixture, WideScreenSeparatesTheColumnsWithTwoTabs) {
    // This device has 95 points, level with Bird6, so its row joins the top places.
    seed(95);
    MenuScript s;
    s.click("Ranking (0)");
    waitForReply(s);
    auto r = run(s, {"--screen", "1920x1080"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json* loaded = firstLoaded(r.dump["snapshots"]);
    ASSERT_NE(loaded, nullptr);
    const auto rows = listRows(*loaded);
    // Seven rows are the five places above the tie and the two players who share 95 points.
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[0]["text"], "1\t\tBird1\t\t100");
    // Positions 1 to 5, then this device level with Bird6 and its neighbours: no gap marker.
    for (const auto& row : rows) EXPECT_NE(row["text"], ". . .");
    // The own row is looked for by colour and not by index, because either of the two level
    // players may stand first.
    bool mine = false;
    for (const auto& row : rows) mine = mine || isOwnRowColour(row["style"]["textColor"]);
    EXPECT_TRUE(mine);
}

TEST_F(RankingServerFixture, TabsSwitchAndStartTheirOwnDownload) {
    seed(5);
    MenuScript s;
    s.click("Ranking (0)").wait(30).click("Weekly").dump();
    waitForReply(s);
    s.click("Global").dump();
    auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    EXPECT_NE(control(snaps[0], "Weekly", "label"), nullptr);
    EXPECT_NE(control(snaps[0], "Daily", "button"), nullptr);
    EXPECT_NE(control(snaps[0], "Global", "button"), nullptr);
    const json& last = snaps.back();
    EXPECT_NE(control(last, "Global", "label"), nullptr);
    EXPECT_EQ(menuFields(last)["rankingToShow"], 2);
    // The addresses of all snapshots are put together. Dozens of snapshots follow the weekly
    // request, yet a count of 1 is expected, so a request must be listed in just one of them.
    std::vector<std::string> urls;
    for (const auto& snap : snaps)
        for (const auto& h : snap["http"]) urls.push_back(h["url"]);
    auto count = [&](const std::string& part) {
        int n = 0;
        for (const auto& u : urls) n += u.find(part) != std::string::npos;
        return n;
    };
    // Exactly one download per switch: zero would mean old rows under a new heading, and more
    // would mean that drawing the screen asks again.
    EXPECT_EQ(count("/game/ranking/week/1"), 1);
    EXPECT_EQ(count("/game/ranking/global/1"), 1);
}

TEST_F(RankingServerFixture, ErrorWhenTheServerIsDown) {
    server.reset();  // the port is closed now
    MenuScript s;
    s.click("Ranking (0)");
    waitForReply(s);
    // The URL keeps the old port number, so the game's connection is refused. The later reset in
    // TearDown finds an empty pointer and does nothing.
    auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json* loaded = firstLoaded(r.dump["snapshots"]);
    ASSERT_NE(loaded, nullptr);
    const auto rows = listRows(*loaded);
    // The error text is a single row with a line break inside it, not two rows.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["text"], "ERROR RETRIEVING DATA\nPlease try again later.");
}

TEST_F(RankingServerFixture, NicknameOkStoresSendsAndReloads) {
    seed(5);
    MenuScript s;
    s.click("Ranking (0)").click("Change my nick").dump();
    // Six backspaces remove the six letters of "Player". The typed name has twenty characters, so
    // its last five must be refused.
    s.click("Player", "textfield").text("\b\b\b\b\b\bSkylark-of-the-north").dump();
    s.click("OK").dump();
    waitForReply(s);
    // The name and the new download race each other; a later download has the name for sure.
    s.click("Weekly");
    waitForReply(s);
    auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    EXPECT_EQ(captions(snaps[0], {"label", "textfield", "button"}),
              (std::vector<std::string>{"Change nick", "Player", "OK"}));
    // At most fifteen characters go in.
    EXPECT_NE(control(snaps[1], "Skylark-of-the-", "textfield"), nullptr);
    EXPECT_EQ(menuFields(snaps[2])["menu"], "Ranking");
    // The stored name is the cut one, the same as the field showed, so the limit acts on input and
    // not only on drawing.
    EXPECT_EQ(snaps[2]["settings"]["nick"], "Skylark-of-the-");
    std::vector<std::string> urls;
    for (const auto& snap : snaps)
        for (const auto& h : snap["http"]) urls.push_back(h["url"]);
    bool sent = false;
    // Both parts must be in the same address: the path of the name request and the name as its
    // parameter.
    for (const auto& u : urls)
        sent = sent ||
               (u.find("/user/name/1/") != std::string::npos && u.find("name=Skylark-of-the-") != std::string::npos);
    EXPECT_TRUE(sent);
    // The new download shows the new name on the own row.
    const json* loaded = firstLoaded(snaps, 34);
    // The count starts at 34 to skip the older download: snapshots 0 to 2 are the single dumps, 3
    // to 32 the first wait, and 33 to 62 the wait after the click on Weekly.
    ASSERT_NE(loaded, nullptr);
    const auto rows = listRows(*loaded);
    EXPECT_EQ(rows.back()["text"], "21\tSkylark-of-the-\t5");
}

TEST_F(RankingServerFixture, EscapeOnTheNicknameScreenStoresNothing) {
    MenuScript s;
    // No backspaces here, so the text is added to the default name and gives "PlayerWren", a name
    // easy to look for in the requests.
    s.click("Ranking (0)").click("Change my nick").click("Player", "textfield").text("Wren");
    s.key("escape").dump().click("Change my nick").dump();
    auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump["snapshots"];
    EXPECT_EQ(menuFields(snaps[0])["menu"], "Ranking");
    // The key must be absent altogether: opening the screen and typing may not store even the
    // default name.
    EXPECT_FALSE(snaps[0]["settings"].contains("nick"));
    for (const auto& snap : snaps)
        for (const auto& h : snap["http"])
            EXPECT_EQ(h["url"].get<std::string>().find("name=PlayerWren"), std::string::npos);
    // The edited text is shown again.
    EXPECT_NE(control(snaps[1], "PlayerWren", "textfield"), nullptr);
}

TEST_F(RankingServerFixture, EmptyNicknameIsStoredAndSentToo) {
    MenuScript s;
    // The six backspaces take away the whole of "Player", so OK is pressed with nothing left in
    // the field.
    s.click("Ranking (0)").click("Change my nick").click("Player", "textfield").text("\b\b\b\b\b\b").click("OK").dump();
    auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.dump["snapshots"][0]["settings"]["nick"], "");
}

// A reply the run has not handed over yet: the screen shows LOADING meanwhile, although the server
// answered long ago.
TEST(RankingSlowServer, ShowsLoadingUntilTheReplyComes) {
    httplib::Server fast;
    fast.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status": 0, "ranking": []})", "application/json");
    });
    // Binding before the thread starts gives the port number in time for the game's command line.
    const int port = fast.bind_to_any_port("127.0.0.1");
    std::thread t([&] { fast.listen_after_bind(); });
    MenuScript s;
    s.click("Ranking (0)").dump().wait(10).dump();
    // Replies are handed over 100 frames after their request. The snapshots all fall well before
    // that, however quickly the server answers.
    auto r = runMenu(s, {"--ranking-url", "http://127.0.0.1:" + std::to_string(port), "--http-frames", "100"});
    // The server is stopped and the thread joined before the first ASSERT. A failed ASSERT returns
    // at once, and destroying a thread that is still joinable ends the process.
    fast.stop();
    t.join();
    ASSERT_EQ(r.status, 0) << r.stderrText;
    for (const auto& snap : r.dump["snapshots"]) {
        const auto rows = listRows(snap);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["text"], "LOADING");
    }
}

}  // namespace

namespace {

// Daily replies come fast, weekly ones slowly; each reply names its board and its request number.
TEST(RankingSlowServer, OnlyTheNewestDownloadReachesTheScreen) {
    httplib::Server server;
    // The handlers run on the server's threads while the test reads these values on its own, so
    // they are atomic.
    std::atomic<int> requests{0}, lastDaily{0};
    std::atomic<bool> stopping{false};
    server.Get(R"(/game/ranking/(day|week|global)/1)", [&](const httplib::Request& req, httplib::Response& res) {
        // The number is taken before the wait, so it gives the order in which requests came in,
        // not the order of the answers.
        const int n = ++requests;
        const std::string board = req.matches[1];
        // The second daily request writes over the first one's number, which leaves the number the
        // screen must show in the end.
        if (board == "day") lastDaily = n;
        const int waitMs = board == "week" ? 450 : 150;
        // The wait is cut into naps of 10 ms, 45 for the weekly board and 15 for the others, so
        // that a handler notices the stop flag soon and does not hold up the shutdown.
        for (int k = 0; k < waitMs / 10 && !stopping; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const json body = {
            {"status", 0},
            {"my_position", 0},
            {"ranking",
             json::array({{{"position", 1}, {"name", board + "#" + std::to_string(n)}, {"points", 1}, {"os", "x"}}})}};
        res.set_content(body.dump(), "application/json");
    });
    // Handlers are tried in the order they were added, so this one takes only what the ranking
    // pattern above did not match.
    server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status": 0})", "application/json");
    });
    // Waiting handlers each hold a thread. With eight of them the slow weekly reply can't keep the
    // second daily request from being served.
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    MenuScript s;
    s.settings({{"nickSynchronized", 1}, {"scoreSynchronized", 1}});
    // No waits between the clicks, so the later downloads start while the earlier ones may still
    // be under way.
    s.click("Ranking (0)").click("Weekly").click("Daily");
    waitForReply(s);
    auto r = runMenu(s, {"--ranking-url", "http://127.0.0.1:" + std::to_string(port)});
    // The flag is set first so that waiting handlers finish early; then stop() ends the listening
    // and the join can return.
    stopping = true;
    server.stop();
    t.join();
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& last = r.dump["snapshots"].back();
    EXPECT_NE(control(last, "Daily", "label"), nullptr);
    const auto rows = listRows(last);
    ASSERT_EQ(rows.size(), 1u);
    // The second daily download, not the first one that came back before it.
    EXPECT_EQ(rows[0]["text"], "1\tday#" + std::to_string(lastDaily.load()) + "\t1");
    // A value of 1 would mean that only the first daily request had arrived, and the row check
    // above would then prove nothing about the newest one.
    EXPECT_GT(lastDaily.load(), 1);
    EXPECT_EQ(requests.load(), 3);
}

}  // namespace

namespace {

// A server that answers every request 200 ms late, with one row.
struct LateServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    LateServer() {
        server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Position 0 means that the path starts with the ranking prefix. Other requests get a
            // plain success, so the game's name or score uploads do not fail.
            if (req.path.find("/game/ranking/") == 0)
                res.set_content(
                    R"({"status": 0, "my_position": 0, "ranking": [{"position": 1, "name": "Kite", "points": 9, "os": "x"}]})",
                    "application/json");
            else res.set_content(R"({"status": 0})", "application/json");
        });
        server.new_task_queue = [] { return new httplib::ThreadPool(4); };
        port = server.bind_to_any_port("127.0.0.1");
        // The thread keeps a pointer to this object, so the object has to stay in place until the
        // destructor has joined it.
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~LateServer() {
        // stop() makes the listening call return. Joining first would wait forever.
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// The frames a ranking download was started and handed over in, from the dump's http entries.
std::pair<int, int> downloadFrames(const json& snaps) {
    // The first daily download decides. The second number is -1 while the reply has not been
    // handed over, and a pair of -1 means that no such request was listed.
    for (const auto& snap : snaps)
        for (const auto& h : snap["http"])
            if (h["url"].get<std::string>().find("/game/ranking/day/") != std::string::npos)
                return {h["startedFrame"].get<int>(), h.value("handedFrame", -1)};
    return {-1, -1};
}

TEST(RankingFixedFrames, LateReplyIsSeenExactlyTheSetFramesAfterItsRequest) {
    LateServer late;
    // The distance must be counted in frames and not in real time: the server takes 200 ms in both
    // passes, yet the rows must appear after 1 frame and after 5.
    for (int frames : {1, 5}) {
        SCOPED_TRACE(frames);
        // The click goes down in frame 1 and acts in frame 2; a snapshot at the end of every frame.
        json script = json::array({{{"frame", 0}, {"settings", {{"nickSynchronized", 1}, {"scoreSynchronized", 1}}}},
                                   {{"frame", 1}, {"click", "Ranking (0)"}}});
        for (int f = 1; f < 16; ++f) script.push_back({{"frame", f}, {"dump", true}});
        std::vector<std::string> args = {"--frames", "16", "--seed", "7", "--ranking-url", late.url()};
        // The option is left out for 1, so that pass also checks the default.
        if (frames != 1) args.insert(args.end(), {"--http-frames", std::to_string(frames)});
        auto r = runHeadless(args, script.dump());
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const auto& snaps = r.dump["snapshots"];
        const auto [started, handed] = downloadFrames(snaps);
        ASSERT_GE(started, 0) << "no download";
        // Shows LOADING up to the frame before the hand-over, the rows from that frame on.
        int seen = -1;
        // If the download starts in frame 2 and the setting is 5, LOADING may show up to frame 6
        // and the row must first appear in frame 7. Snapshots from before the ranking screen have
        // no rows and are skipped.
        for (const auto& snap : snaps) {
            const auto rows = listRows(snap);
            if (rows.empty()) continue;
            if (rows[0]["text"] == "LOADING") {
                EXPECT_LT(snap["frame"].get<int>(), started + frames);
            } else if (seen < 0) {
                seen = snap["frame"];
                EXPECT_EQ(rows[0]["text"], "1\tKite\t9");
            }
        }
        // If no row ever came, seen is still -1 and can't match.
        EXPECT_EQ(seen, started + frames);
        // Dumped in the frame it started, before its hand-over.
        EXPECT_EQ(handed, -1);
    }
}

}  // namespace

namespace {

// Bytes that are not UTF-8 in a reply reach the screen and the log replaced, and the dump is written.
TEST(RankingBadBytes, InvalidUtf8InRepliesIsReplacedAndTheDumpIsWritten) {
    httplib::Server server;
    // The byte FF can't occur in valid UTF-8. It is written as an escape, which a raw string would
    // not translate, and the escape ends before the t because that is no hexadecimal digit.
    server.Get(R"(/game/ranking/day/1)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "{\"status\": 0, \"my_position\": 0, \"ranking\": [{\"position\": 1, \"name\": \"Ki\xFFte\", "
            "\"points\": 9, \"os\": \"x\"}]}",
            "application/json");
    });
    // This reply is bad in two ways: it is not JSON, and it ends with C3, a byte that begins a
    // two-byte character whose second half never comes.
    server.Get(R"(/game/ranking/week/1)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("\xFF\xFE not json \xC3", "text/plain");
    });
    server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status": 0})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    MenuScript s;
    s.click("Ranking (0)").wait(3).dump().click("Weekly").wait(3).dump();
    auto r = runMenu(s, {"--ranking-url", "http://127.0.0.1:" + std::to_string(port)});
    server.stop();
    t.join();
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The JSON library by default throws when it writes a string that is not UTF-8, so a bad byte
    // kept anywhere in a snapshot would cost the whole dump.
    ASSERT_FALSE(r.dump.is_null()) << "no dump";
    const auto& snaps = r.dump["snapshots"];
    ASSERT_GE(snaps.size(), 2u);
    const auto rows = listRows(snaps[0]);
    ASSERT_EQ(rows.size(), 1u);
    // One bad byte becomes one replacement character, U+FFFD, whose UTF-8 form is EF BF BD; the
    // letters around it stay.
    EXPECT_EQ(rows[0]["text"], "1\tKi\xEF\xBF\xBDte\t9");
    bool logged = false;
    // FF and FE are replaced one by one, so two replacement characters stand before the text.
    for (const auto& line : snaps[1]["log"])
        logged = logged || line.get<std::string>().find("\xEF\xBF\xBD\xEF\xBF\xBD not json") != std::string::npos;
    EXPECT_TRUE(logged);
    // A reply that can't be read as JSON gives the same text as a server that can't be reached.
    EXPECT_EQ(listRows(snaps[1])[0]["text"], "ERROR RETRIEVING DATA\nPlease try again later.");
}

}  // namespace
