// Replies of each route as the game's client reads them.
#include <sqlite3.h>

#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

TEST_P(ServerTest, NameRequestIsConfirmedAndStored) {
    const Reply r = setName("device-1", "Wren");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json");
    EXPECT_EQ(r.body, json({{"status", 0}}));
    EXPECT_EQ(storage_->nameOf(1, "device-1"), "Wren");
}

// An ampersand that reached the query unescaped would end the name parameter and cut the stored
// name short. The bytes C3 AB and E2 9C 88 are one two-byte and one three-byte UTF-8 character,
// and storage must return them byte for byte.
TEST_P(ServerTest, NameKeepsEncodedSpacesAmpersandsAndUnicode) {
    EXPECT_EQ(setName("device-1", "Wren & Co").status, 200);
    EXPECT_EQ(storage_->nameOf(1, "device-1"), "Wren & Co");
    EXPECT_EQ(setName("device-1", "Zo\xC3\xAB \xE2\x9C\x88").status, 200);
    EXPECT_EQ(storage_->nameOf(1, "device-1"), "Zo\xC3\xAB \xE2\x9C\x88");
}

TEST_P(ServerTest, EmptyNicknameIsAccepted) {
    // The nickname screen sends whatever was typed, empty included.
    EXPECT_EQ(setName("device-1", "").status, 200);
    EXPECT_EQ(storage_->nameOf(1, "device-1"), "");
}

// The path has to be split at its slashes before %2F is decoded. Decoding first would turn "a%2Fb"
// into two segments, and the request would no longer have the shape of the name route.
TEST_P(ServerTest, TokenWithSlashInNamePathIsOneSegment) {
    EXPECT_EQ(get("/user/name/1/a%2Fb?name=Wren").status, 200);
    EXPECT_EQ(storage_->nameOf(1, "a/b"), "Wren");
}

// The empty stage and the capitalised True are part of the request as sent, so neither may cause a
// refusal.
TEST_P(ServerTest, ScoreRequestInTheClientsExactFormIsConfirmed) {
    const Reply r = get("/game/score/1?token=device-1&name=Wren&points=17&os=android&mode=Arcade&dead=True&stage=");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json");
    EXPECT_EQ(r.body, json({{"status", 0}}));
}

// The whole body is compared, so an extra field fails the test just as a missing one does. Key
// order and spacing don't count, as both sides are parsed JSON.
TEST_P(ServerTest, RankingReplyCarriesTheFieldsTheClientParses) {
    score("device-1", "Wren", 17);
    const Reply r = ranking("global", "device-1");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json");
    // Rows never carry another player's token.
    EXPECT_EQ(r.body, json::parse(R"({"status":0,"ranking":[{"position":1,"name":"Wren","points":17,"os":"android"}],
                                    "my_position":1})"));
}

TEST_P(ServerTest, EveryBoardAnswersInTheSameShape) {
    score("device-1", "Wren", 17, "Arcade", 1, "ios");
    for (const char* board : {"global", "day", "week"}) {
        SCOPED_TRACE(board);
        const Reply r = ranking(board, "device-1");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body.at("status"), 0);
        EXPECT_EQ(rows(r), (std::vector<std::tuple<int, std::string, int>>{{1, "Wren", 17}}));
        EXPECT_EQ(r.body.at("ranking").at(0).at("os"), "ios");
        EXPECT_EQ(r.body.at("my_position"), 1);
    }
}

// Positions start at 1, so 0 is free to mean that the asking player has no place on the board.
TEST_P(ServerTest, EmptyBoardHasNoRowsAndPositionZero) {
    const Reply r = ranking("global", "nobody");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, json::parse(R"({"status":0,"ranking":[],"my_position":0})"));
}

// The paths cover missing segments, one segment too many and an unknown board. The "month" path is
// otherwise well formed, so only the board name can be the reason for its 404.
TEST_P(ServerTest, UnknownPathsAndMethodsGet404WithStatusMinusOne) {
    for (const char* path :
         {"/", "/game", "/game/score", "/game/ranking/month/1?token=t", "/game/ranking/global",
          "/game/ranking/global/1/extra?token=t", "/user/name/1", "/game/score/1/x?token=t&points=1", "/favicon.ico"}) {
        SCOPED_TRACE(path);
        const Reply r = get(path);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body.at("status"), -1);
    }
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Post("/game/score/1?token=t&points=1", "", "text/plain");
    // A request that got no answer gives an empty result, so the test stops here instead of
    // dereferencing it.
    ASSERT_TRUE(res);
    EXPECT_GE(res->status, 400);
    // The fallback of 0 makes an error object without a status fail, since the expected value is
    // -1.
    EXPECT_EQ(json::parse(res->body, nullptr, false).value("status", 0), -1);
}

// The 25 posted after the restart lands between the earlier 30 and 20. Position 2 with all three
// rows therefore needs both old scores to be ranked together with the new one.
TEST_P(ServerTest, DataSurvivesARestart) {
    score("a", "Ann", 30);
    score("b", "Bob", 20);
    ranking("global", "a");  // builds the in-memory index before the restart
    startServer({1});
    score("c", "Cid", 25);
    const Reply r = ranking("global", "c");
    EXPECT_EQ(rows(r),
              (std::vector<std::tuple<int, std::string, int>>{{1, "Ann", 30}, {2, "Cid", 25}, {3, "Bob", 20}}));
    EXPECT_EQ(r.body.at("my_position"), 2);
}

// The same token posts 30 to game 7 and 5 to game 1. If games shared a best, game 1 would show 30
// as well. Game 2 is not in the configured set, so its post gets 400.
TEST_P(ServerTest, KnownGamesAreConfigurableAndKeptApart) {
    startServer({1, 7});
    EXPECT_EQ(score("a", "Ann", 30, "Arcade", 7).status, 200);
    EXPECT_EQ(score("a", "Ann", 5, "Arcade", 1).status, 200);
    EXPECT_EQ(rows(ranking("global", "a", 7)), (std::vector<std::tuple<int, std::string, int>>{{1, "Ann", 30}}));
    EXPECT_EQ(rows(ranking("global", "a", 1)), (std::vector<std::tuple<int, std::string, int>>{{1, "Ann", 5}}));
    EXPECT_EQ(score("a", "Ann", 5, "Arcade", 2).status, 400);
}

TEST_P(ServerTest, LogsNeverHoldATokenInTheClear) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    setName(token, "Wren");
    score(token, "Wren", 10);
    ranking("week", token);
    get("/game/score/1?token=" + token + "&points=nope");
    // Four requests were sent, so at least four lines are awaited. The assertion below keeps the
    // loop from passing on an empty log.
    const auto lines = logLinesAtLeast(4);
    ASSERT_GE(lines.size(), 4u);
    bool sawMask = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        // The first ten characters are searched for as well, which catches a token that was merely
        // cut short. The accepted mask shows just the first four.
        EXPECT_EQ(line.find("0123456789"), std::string::npos) << line;
        sawMask = sawMask || line.find("0123****") != std::string::npos;
    }
    EXPECT_TRUE(sawMask);
}

// What only the SQLite file has.
class SqliteServerTest : public ServerTest {};

TEST_P(SqliteServerTest, DatabaseFileIsInWalMode) {
    score("a", "Ann", 1);
    sqlite3* db = nullptr;
    // A second connection can check this because WAL mode is recorded in the database file itself.
    // Opening read-only also means that a wrong path fails instead of creating a new, empty
    // database.
    ASSERT_EQ(sqlite3_open_v2((dir_ / "ranking.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The text belongs to the statement, so it is compared before the statement is finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// This also covers the ServerTest case in ranking_model_test.cpp, which has no instantiation of
// its own, when both files are linked into one test program.
INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, allBackends(), backendName);
// Deriving from ServerTest shares the fixture but not its test cases, so those are not run a
// second time here.
INSTANTIATE_TEST_SUITE_P(Backends, SqliteServerTest, ::testing::Values(Backend::Sqlite), backendName);

}  // namespace
}  // namespace vollary::server::testing
