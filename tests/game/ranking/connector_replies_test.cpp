// How the ranking client handles every kind of reply.
#include "tests/game/ranking/ranking_fixture.h"

namespace vollary {

// Reaches the private parsing steps directly.
struct QuovaRankingConnectorTestAccess {
    static JsonNode makeJson(const std::string& text) { return QuovaRankingConnector::MakeJsonFromResponse(text); }
    static std::vector<RankingEntry> parse(const JsonNode& json) { return QuovaRankingConnector::parseRanking(json); }
};

namespace {

using Reply = testing::TestServer::Reply;
using Access = QuovaRankingConnectorTestAccess;

// The brackets are balanced, so the text is well formed and only its depth, five past the limit,
// makes the reader refuse it. That separates the reader's own exception from text that is not JSON
// at all.
std::string deeplyNested() {
    return "{\"status\": " + std::string(JsonNode::kMaxDepth + 5, '[') + std::string(JsonNode::kMaxDepth + 5, ']') +
           "}";
}

// ---- name and score replies ----

struct FlagCase {
    const char* what;
    Reply reply;
    int flag;               // the in-memory flag once the reply is handled
    const char* logPrefix;  // a line the handling writes, or null
    bool raisesWrite;       // the handler asks for the flags to be written again
};

// The rows fall into three groups. A status of 0 or more, or one that reads as 0, sets the flag to
// 1. A negative status or text that is not JSON sets it to 0 and still asks for a write. An HTTP
// error or a refusal by the reader asks for no write, so the 0 set when the request was sent
// stays.
const FlagCase kFlagCases[] = {
    {"status 0 is accepted", Reply::with(200, R"({"status": 0})"), 1, nullptr, true},
    {"positive status is accepted", Reply::with(200, R"({"status": 3, "x": [1]})"), 1, nullptr, true},
    {"empty object counts as confirmed", Reply::with(200, "{}"), 1, nullptr, true},
    {"negative status is refused", Reply::with(200, R"({"status": -1})"), 0, nullptr, true},
    {"status that is no integer reads as 0", Reply::with(200, R"({"status": "bad"})"), 1, nullptr, true},
    {"not JSON", Reply::with(200, "<html>oops</html>"), 0,
     "Catched exception: BadJsonException: JSon parser returns null with: <html>oops</html>", true},
    {"empty body", Reply::with(200, ""), 0,
     "Catched exception: BadJsonException: JSon parser returns null with: ", true},
    {"HTTP error", Reply::with(503, R"({"status": 0})"), 0, "ERROR getting HTTP response: HTTP 503 Service Unavailable",
     false},
    {"reader refuses the text", Reply::with(200, deeplyNested()), 0, "Exception while handling ranking reply: ", false},
};

// The parameter picks the request: true sends the name, false the score. Both run through the same
// table, so a change to how one of them handles replies has to hold for the other too.
class NameAndScoreReplies : public RankingFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool isName() const { return GetParam(); }
    const char* flagField() const { return isName() ? "isNameSynchronized" : "isScoreSynchronized"; }
    // The name request carries the device identifier in its path. The score request carries it in
    // the query, so its reply is registered under a fixed path.
    void serve(const Reply& r) { server.reply(isName() ? "/user/name/1/" + deviceId : "/game/score/1", r); }
    void send() {
        if (isName()) rc->SetUserName("Wren");
        else rc->SendScore(12, "Wren", "Arcade", true, "");
    }
};

TEST_P(NameAndScoreReplies, EachKindOfReply) {
    for (const auto& c : kFlagCases) {
        SCOPED_TRACE(c.what);
        serve(c.reply);
        // All rows share one client and one log. Without this, a line from an earlier row could
        // satisfy the prefix check of a later one.
        logLines.clear();
        inFrame([&] { send(); });
        // The start's own write happens in the next frame, before any reply can be handled.
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(rc->fieldsToJson()[flagField()], c.flag);
        if (c.logPrefix) {
            EXPECT_TRUE(loggedPrefix(c.logPrefix));
        }
        // Read before the next frame, because that frame performs the write and lowers the request
        // again. The write asked for by the send itself is already done by now, so a true value
        // can come only from the reply.
        EXPECT_EQ(rc->fieldsToJson()["writeSyncFlagsOnUpdate"], c.raisesWrite);
        frame();
        const char* key = isName() ? "nickSynchronized" : "scoreSynchronized";
        // For a 503 reply nothing is written after the send, so the stored value is the 0 from the
        // send. A refused status also ends at 0 but by a second write, which only the check above
        // tells apart.
        EXPECT_EQ(engine.settings().getInt(key, -1), c.raisesWrite ? c.flag : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranking, NameAndScoreReplies, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SetUserName" : "SendScore"; });

class RankingReplies : public RankingFixture {
protected:
    // Every call makes a new observer, so a state or rows from an earlier download cannot pass for
    // this one's. The idle check is an EXPECT because a function that returns a value cannot use
    // ASSERT.
    std::shared_ptr<RankingObserver> download(const Reply& r) {
        server.reply("/game/ranking/global/1", r);
        auto obs = std::make_shared<RankingObserver>();
        inFrame([&] { rc->DownloadGlobalRanking(obs); });
        EXPECT_TRUE(runUntilIdle());
        return obs;
    }
};

TEST_F(RankingReplies, RowsInReplyOrderWithTheOwnRowMarked) {
    auto obs = download(Reply::with(200, R"({"ranking": [
        {"position": 1, "name": "Ana", "points": 1234, "os": "ios"},
        {"position": 2, "name": "Bo", "points": 12.5, "os": "android"},
        {"position": 56, "name": "Cy", "points": "abc", "os": "bb10"},
        {"position": 57, "name": "Wren", "points": 40, "os": "android", "extra": true},
        {"position": 1, "name": "Dup", "points": 1, "os": "flash"}], "my_position": 57, "other": 1})"));
    ASSERT_EQ(obs->State, RankingObserver::DONE);
    // Rows keep the order of the reply, and the repeated position 1 stays as a row of its own.
    // Points of 12.5 and "abc" both become 0 because only integers are read. Position 57 equals
    // my_position, so that row alone is marked as the player's own, and the unknown fields are
    // ignored.
    const std::vector<RankingEntry> expected{
        {1, "Ana", 1234.f, "ios", false},    {2, "Bo", 0.f, "android", false}, {56, "Cy", 0.f, "bb10", false},
        {57, "Wren", 40.f, "android", true}, {1, "Dup", 1.f, "flash", false},
    };
    EXPECT_EQ(obs->ranking, expected);
}

TEST_F(RankingReplies, WithoutMyPositionRowsAtPositionZeroAreMine) {
    auto obs = download(Reply::with(
        200, R"({"ranking": [{"position": 0, "name": "A"}, {"position": 3, "name": "B"}, {"name": "C"}]})"));
    // A missing my_position reads as 0, and so does a missing position. A (0) and C (none)
    // therefore match it, while B (3) does not.
    ASSERT_EQ(obs->State, RankingObserver::DONE);
    ASSERT_EQ(obs->ranking.size(), 3u);
    EXPECT_TRUE(obs->ranking[0].me);
    EXPECT_FALSE(obs->ranking[1].me);
    EXPECT_TRUE(obs->ranking[2].me);  // a row without position reads as 0
    EXPECT_EQ(obs->ranking[2].platform, "");
}

TEST_F(RankingReplies, OutcomesTable) {
    // An absent ranking is a valid empty result, but one that is present and not an array, null
    // included, is an error. Elements that are no objects still give one row each, so the row
    // count follows the array's length. Unlike the name and score replies, a refusal by the reader
    // is logged here with the same opening as bad JSON.
    const struct {
        const char* what;
        Reply reply;
        int state;
        size_t rows;
        const char* logPrefix;
    } cases[] = {
        {"empty ranking array", Reply::with(200, R"({"ranking": [], "my_position": 3})"), RankingObserver::DONE, 0,
         nullptr},
        {"missing ranking", Reply::with(200, R"({"my_position": 3})"), RankingObserver::DONE, 0, nullptr},
        {"ranking not an array", Reply::with(200, R"({"ranking": {"position": 1}})"), RankingObserver::ERROR, 0,
         "Catched exception:\n"},
        {"ranking null", Reply::with(200, R"({"ranking": null})"), RankingObserver::ERROR, 0, "Catched exception:\n"},
        {"not JSON", Reply::with(200, "Service down"), RankingObserver::ERROR, 0,
         "Catched exception:\nBadJsonException: JSon parser returns null with: Service down"},
        {"reader refuses the text", Reply::with(200, deeplyNested()), RankingObserver::ERROR, 0,
         "Catched exception:\nJSON nesting"},
        {"HTTP error", Reply::with(404, "{}"), RankingObserver::ERROR, 0,
         "ERROR getting HTTP response: HTTP 404 Not Found"},
        {"elements that are no objects", Reply::with(200, R"({"ranking": [1, "x"]})"), RankingObserver::DONE, 2,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        auto obs = download(c.reply);
        EXPECT_EQ(obs->State, c.state);
        EXPECT_EQ(obs->ranking.size(), c.rows);
        if (c.logPrefix) {
            EXPECT_TRUE(loggedPrefix(c.logPrefix));
        }
    }
}

TEST_F(RankingReplies, SlowReplyStaysInRequestUntilItArrives) {
    server.reply("/game/ranking/day/1",
                 Reply::held(R"({"ranking": [{"position": 1, "name": "A", "points": 2, "os": "ios"}]})"));
    auto obs = std::make_shared<RankingObserver>();
    inFrame([&] { rc->DownloadDailyRanking(obs); });
    // The server holds the reply back, so frames alone must not move the observer out of REQUEST.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(obs->State, RankingObserver::REQUEST);
    server.release();
    ASSERT_TRUE(runUntil([&] { return obs->State != RankingObserver::REQUEST; }));
    EXPECT_EQ(obs->State, RankingObserver::DONE);
    EXPECT_EQ(obs->ranking.size(), 1u);
}

TEST_F(RankingReplies, ReplyThatNeverComesEndsInErrorAfterTheTimeout) {
    HttpClient::Options quick;
    quick.connectTimeout = std::chrono::milliseconds(200);
    quick.totalTimeout = std::chrono::milliseconds(200);
    // The short limits must be set before the requests start. They keep the test brief, since both
    // replies are held and never released.
    engine.http().setOptions(quick);
    server.reply("/game/ranking/week/1", Reply::held("{}"));
    server.reply("/game/score/1", Reply::held("{}"));
    auto obs = std::make_shared<RankingObserver>();
    inFrame([&] {
        rc->DownloadWeeklyRanking(obs);
        rc->SendScore(4, "Wren", "Arcade", true, "");
    });
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(obs->State, RankingObserver::ERROR);
    EXPECT_TRUE(loggedPrefix("ERROR getting HTTP response: Timeout was reached"));
    frame();
    // A timeout is handled like any other HTTP error: no new write is asked for, and the stored 0
    // comes from the send.
    EXPECT_EQ(engine.settings().getInt("scoreSynchronized", -1), 0);
}

TEST_F(RankingReplies, ReplyAfterTheClientIsGoneIsDropped) {
    server.reply("/game/ranking/global/1", Reply::held(R"({"ranking": []})"));
    auto obs = std::make_shared<RankingObserver>();
    inFrame([&] { rc->DownloadGlobalRanking(obs); });
    // From here on rc must not be used. The frame below completes the removal before the server
    // releases the reply, so the reply arrives with no client left to handle it.
    rc->object().destroy();
    frame();
    server.release();
    ASSERT_TRUE(runUntilIdle());
    // The observer is shared with the test and outlives the client. It stays in REQUEST for good,
    // so a screen that waits on it gets no end state in this case.
    EXPECT_EQ(obs->State, RankingObserver::REQUEST);
}

TEST_F(RankingReplies, LastScoreReplyToArriveDecides) {
    // Two score requests in flight: a refused one answered first, then an accepted one.
    server.reply("/game/score/1", 200, R"({"status": -1})");
    inFrame([&] { rc->SendScore(1, "Wren", "Arcade", true, ""); });
    // Waiting here ends the first request before the second starts, which fixes the order: the
    // flag goes to 0 with the refusal and then to 1.
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(rc->fieldsToJson()["isScoreSynchronized"], 0);
    server.reply("/game/score/1", 200, R"({"status": 0})");
    inFrame([&] { rc->SendScore(2, "Wren", "Arcade", true, ""); });
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(rc->fieldsToJson()["isScoreSynchronized"], 1);
}

// ---- the parsing steps themselves ----

TEST(RankingParsing, MakeJsonFromResponse) {
    EXPECT_TRUE(Access::makeJson(R"({"status": 1})")["status"].asInt() == 1);
    // Caught by hand because the message is checked too: it must contain the text that could not
    // be read.
    try {
        Access::makeJson("nope");
        FAIL() << "no exception";
    } catch (const BadJsonException& e) {
        EXPECT_STREQ(e.what(), "JSon parser returns null with: nope");
    }
    EXPECT_THROW(Access::makeJson(deeplyNested()), JsonReadError);  // passes through unchanged
}

TEST(RankingParsing, ParseRankingFailsOnlyForAPresentNonArray) {
    EXPECT_TRUE(Access::parse(*JsonNode::parse("{}")).empty());
    // An array at the top level has no ranking member, so it counts as absent and gives no rows
    // instead of an exception.
    EXPECT_TRUE(Access::parse(*JsonNode::parse("[]")).empty());
    EXPECT_THROW(Access::parse(*JsonNode::parse(R"({"ranking": "x"})")), std::exception);
}

}  // namespace
}  // namespace vollary

namespace vollary {
namespace {

using Access = QuovaRankingConnectorTestAccess;

// A reply far beyond what the server sends keeps what the screen can use, read once.
TEST(RankingParsing, HugeRepliesAreCutWhereTheyAreRead) {
    std::string body = R"({"my_position": 7, "ranking": [)";
    for (int k = 1; k <= 10000; ++k)
        body += (k > 1 ? "," : "") + std::string(R"({"position": )") + std::to_string(k) +
                R"(, "name": "n", "points": 1, "os": "x"})";
    body += "]}";
    const auto rows = Access::parse(*JsonNode::parse(body));
    ASSERT_EQ(rows.size(), QuovaRankingConnector::kMaxRankingRows);
    EXPECT_EQ(rows.front().position, 1);
    // Position 100 in the last row shows that the first hundred of the 10000 rows are kept, in
    // order. Row 6 holds position 7, so marking the player's own row still works on a cut list.
    EXPECT_EQ(rows.back().position, 100);
    EXPECT_TRUE(rows[6].me);

    // Names longer than the server's 32 characters are cut at a character, never inside one.
    const std::string longName = std::string(31, 'a') + "\xC3\xAB" + std::string(100000, 'b');
    const auto one = Access::parse(*JsonNode::parse(R"({"ranking": [{"position": 1, "name": ")" + longName +
                                                    R"(", "points": 2, "os": ")" + std::string(500, 'o') + R"("}]})"));
    ASSERT_EQ(one.size(), 1u);
    // The two-byte character after 31 letters takes bytes 32 and 33. A cut at 32 bytes would split
    // it, while a cut at 32 characters keeps it whole and gives 33 bytes.
    EXPECT_EQ(one[0].name, std::string(31, 'a') + "\xC3\xAB");
    EXPECT_EQ(one[0].platform, std::string(32, 'o'));
    const auto exact = Access::parse(
        *JsonNode::parse(R"({"ranking": [{"position": 1, "name": "Wren", "points": 2, "os": "linux"}]})"));
    // A text below the limit passes through unchanged.
    EXPECT_EQ(exact[0].name, "Wren");
}

}  // namespace
}  // namespace vollary
