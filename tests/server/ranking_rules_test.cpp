// What counts for a board, how positions are given, and which rows a reply shows.
#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

using namespace std::chrono;
using Rows = std::vector<std::tuple<int, std::string, int>>;

// Positions are dense: Bob and Cid tie at 40 and both take 2, and Dee then gets 3, not 4. Rows are
// compared in order, so Bob must also come before Cid.
TEST_P(ServerTest, TiesShareAPositionAndTheNextScoreIsOneLower) {
    score("a", "Ann", 50);
    score("b", "Bob", 40);
    score("c", "Cid", 40);
    score("d", "Dee", 30);
    const Reply r = ranking("global", "c");
    EXPECT_EQ(rows(r), (Rows{{1, "Ann", 50}, {2, "Bob", 40}, {2, "Cid", 40}, {3, "Dee", 30}}));
    EXPECT_EQ(r.body.at("my_position"), 2);
    // A later tie at the top moves nobody else down twice.
    score("e", "Eve", 50);
    // With Eve in, the points run 50, 50, 40, 40, 30, so Dee has four players above her but only
    // two distinct higher scores, which keeps her at 3.
    EXPECT_EQ(positions(ranking("global", "d")), (std::vector<int>{1, 1, 2, 2, 3}));
    EXPECT_EQ(ranking("global", "d").body.at("my_position"), 3);
}

TEST_P(ServerTest, OnlyEachPlayersBestCounts) {
    score("a", "Ann", 30);
    // The reply is dropped. The request means the board has been read once before the later posts,
    // so a result kept from that read would show up as a wrong row below.
    ranking("global", "a");
    score("a", "Ann", 20);
    score("b", "Bob", 25);
    // Bob's 25 lies between Ann's two scores: if her latest score of 20 counted, he would stand
    // first.
    EXPECT_EQ(rows(ranking("global", "a")), (Rows{{1, "Ann", 30}, {2, "Bob", 25}}));
    score("b", "Bob", 35);
    EXPECT_EQ(rows(ranking("global", "a")), (Rows{{1, "Bob", 35}, {2, "Ann", 30}}));
}

TEST_P(ServerTest, OtherModesAreRecordedButNotRanked) {
    EXPECT_EQ(score("a", "Ann", 0, "Adventure").status, 200);
    EXPECT_EQ(score("a", "Ann", 900, "Practice").status, 200);
    EXPECT_EQ(score("a", "Ann", 800, "").status, 200);
    EXPECT_EQ(score("b", "Bob", 5).status, 200);
    const Reply r = ranking("global", "a");
    EXPECT_EQ(rows(r), (Rows{{1, "Bob", 5}}));
    // Ann's three results were all answered 200, yet none gives her a position; 0 stands for
    // having none.
    EXPECT_EQ(r.body.at("my_position"), 0);
    // Counts are of results, not players: three from Ann and one from Bob make 4, and only Bob's,
    // sent with the default mode Arcade, is ranked.
    const ResultCounts counts = storage_->resultCounts(1);
    EXPECT_EQ(counts.all, 4);
    EXPECT_EQ(counts.ranked, 1);
}

TEST_P(ServerTest, AResendWithoutModeIsRanked) {
    // With nullopt the request carries no mode parameter at all, and the result is ranked as an
    // Arcade one would be.
    EXPECT_EQ(score("a", "Ann", 44, std::nullopt).status, 200);
    const Reply r = ranking("global", "a");
    EXPECT_EQ(rows(r), (Rows{{1, "Ann", 44}}));
    EXPECT_EQ(r.body.at("my_position"), 1);
}

TEST_P(ServerTest, PlayerWithoutARankedScoreGetsPositionZeroAndTheTopRows) {
    // Twelve distinct scores, 100 down to 89, make the board longer than the ten rows a reply
    // starts with.
    for (int i = 0; i < 12; ++i) score("p" + std::to_string(i), "P" + std::to_string(i), 100 - i);
    // Naming a player stores no score, so this one is known to the server but stands on no board.
    setName("newcomer", "New");
    const Reply r = ranking("global", "newcomer");
    EXPECT_EQ(r.body.at("my_position"), 0);
    // Without a position there are no neighbours to add, so P10 and P11 stay out.
    EXPECT_EQ(positions(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_P(ServerTest, TheNameSentWithAScoreBecomesTheNickname) {
    setName("a", "Old");
    score("a", "New", 10);
    EXPECT_EQ(rows(ranking("global", "a")), (Rows{{1, "New", 10}}));
    // The store is asked directly as well, so the name is shown to be saved and not just echoed in
    // the ranking.
    EXPECT_EQ(storage_->nameOf(1, "a"), "New");
    // A score without a name leaves the nickname alone.
    EXPECT_EQ(get("/game/score/1?token=a&points=12&mode=Arcade").status, 200);
    // Points rising from 10 to 12 prove that the nameless post was taken, while the name stays as
    // it was.
    EXPECT_EQ(rows(ranking("global", "a")), (Rows{{1, "New", 12}}));
    // A nickname change shows on every board at once.
    setName("a", "Newer");
    // The clock has not moved, so the day board holds the same 12 points; the new name appears
    // there without another score being posted.
    EXPECT_EQ(rows(ranking("day", "a")), (Rows{{1, "Newer", 12}}));
}

// 60 players with distinct points 600, 590, ..., 10: player k (1-based) stands at position k.
class NeighbourTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // GTEST_SKIP in the base leaves only the base's SetUp. Without this return the code below
        // would run with storage_ still null.
        if (IsSkipped()) return;
        std::vector<ScoreRecord> records;
        for (int k = 1; k <= 60; ++k) {
            ScoreRecord r;
            r.token = "p" + std::to_string(k);
            r.name = "P" + std::to_string(k);
            // Player 1 gets 600, player 50 gets 110 and player 60 gets 10. The steps of 10 leave
            // room for a test to put other scores in between.
            r.points = (61 - k) * 10;
            r.mode = "Arcade";
            // These records bypass the server, so they must be given the time its clock would
            // supply.
            r.at = TimePoint(seconds(nowSeconds_.load()));
            records.push_back(r);
        }
        // One batch goes straight into the storage object that the running server reads from.
        storage_->recordScores(records);
    }
};

TEST_P(NeighbourTest, ReplyHoldsTheTopTenAndUpToTwoRowsAroundThePlayer) {
    const std::vector<int> top{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Builds an expected reply from the fixed top ten plus the rows that should follow, working on
    // a copy so that top stays the same for the next case.
    auto with = [&](std::vector<int> tail) {
        std::vector<int> all = top;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        int player;
        std::vector<int> positions;
    };
    // A player at p adds rows p-2 to p+2, less those already in the top ten and those past the
    // end. For 11 that is 9 to 13 without 9 and 10; for 50 it leaves a gap between 10 and 48.
    const std::vector<Case> cases{
        {5, top},                  // inside the top ten: nothing more
        {10, top},                 // last of the top ten
        {11, with({11, 12, 13})},  // the rows above are already shown
        {12, with({11, 12, 13, 14})},
        {50, with({48, 49, 50, 51, 52})},
        {59, with({57, 58, 59, 60})},
        {60, with({58, 59, 60})},  // the last row has nothing below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("player at " + std::to_string(c.player));
        const Reply r = ranking("global", "p" + std::to_string(c.player));
        EXPECT_EQ(positions(r), c.positions);
        EXPECT_EQ(r.body.at("my_position"), c.player);
        // Player k stands at position k, so each name can be worked out from its position. This
        // catches a row whose position is right but which belongs to someone else.
        for (const auto& row : r.body.at("ranking"))
            EXPECT_EQ(row.at("name"), "P" + std::to_string(row.at("position").get<int>()));
    }
}

// Neighbours are counted in rows, not positions. T0 to T4 fill rows 51 to 55, so T3 in row 54 gets
// T1 and T2 above, T4 and P51 below. T0 is left out although it shares position 51, and P51 moves
// to 52.
TEST_P(NeighbourTest, NeighboursTiedWithThePlayerShareItsPosition) {
    // Five more players tie at 105, between P50 (110, position 50) and P51 (100).
    for (int i = 0; i < 5; ++i) score("t" + std::to_string(i), "T" + std::to_string(i), 105);
    const Reply r = ranking("global", "t3");
    EXPECT_EQ(r.body.at("my_position"), 51);
    const Rows all = rows(r);
    // Stops the test here on a short reply, since begin() + 10 would otherwise point past the end.
    ASSERT_GT(all.size(), 10u);
    const Rows tail(all.begin() + 10, all.end());
    EXPECT_EQ(tail, (Rows{{51, "T1", 105}, {51, "T2", 105}, {51, "T3", 105}, {51, "T4", 105}, {52, "P51", 100}}));
}

TEST_P(ServerTest, DayBoardEndsAtMidnightUtc) {
    setNow(at(year(2024) / 3 / 15, 23, 59, 59));
    score("a", "Ann", 100);
    setNow(at(year(2024) / 3 / 16, 0, 0, 0));
    score("b", "Bob", 50);
    // Ann scored in the last second of the 15th, so one second later the day board has dropped
    // her, though her 100 beats Bob's 50.
    Reply r = ranking("day", "a");
    EXPECT_EQ(rows(r), (Rows{{1, "Bob", 50}}));
    EXPECT_EQ(r.body.at("my_position"), 0);
    EXPECT_EQ(rows(ranking("global", "a")), (Rows{{1, "Ann", 100}, {2, "Bob", 50}}));
    // Turning the clock back brings up the board of the 15th again: the window follows the clock
    // at the time of reading, and Bob's later result is not in it.
    setNow(at(year(2024) / 3 / 15, 23, 59, 59));
    EXPECT_EQ(rows(ranking("day", "a")), (Rows{{1, "Ann", 100}}));
}

TEST_P(ServerTest, DayBoardKeepsTheBestOfThatDay) {
    setNow(at(year(2024) / 3 / 15));
    score("a", "Ann", 80);
    setNow(at(year(2024) / 3 / 16));
    score("a", "Ann", 20);
    // Each window keeps its own best: 20 is Ann's best on the 16th, although 80 from the day
    // before still leads on the week and global boards.
    EXPECT_EQ(rows(ranking("day", "a")), (Rows{{1, "Ann", 20}}));
    EXPECT_EQ(rows(ranking("week", "a")), (Rows{{1, "Ann", 80}}));
    EXPECT_EQ(rows(ranking("global", "a")), (Rows{{1, "Ann", 80}}));
}

TEST_P(ServerTest, WeekBoardRunsFromMondayToSundayUtc) {
    setNow(at(year(2024) / 3 / 11, 0, 0, 0));  // Monday
    score("a", "Ann", 10);
    setNow(at(year(2024) / 3 / 17, 23, 59, 59));  // Sunday
    score("b", "Bob", 20);
    // Both edges belong to the week: the first second of Monday and the last second of Sunday.
    EXPECT_EQ(rows(ranking("week", "a")), (Rows{{1, "Bob", 20}, {2, "Ann", 10}}));
    setNow(at(year(2024) / 3 / 18, 0, 0, 0));  // next Monday
    score("c", "Cid", 5);
    const Reply r = ranking("week", "a");
    // One second after Bob's post a new week begins, and both earlier results are gone from its
    // board.
    EXPECT_EQ(rows(r), (Rows{{1, "Cid", 5}}));
    EXPECT_EQ(r.body.at("my_position"), 0);
}

TEST_P(ServerTest, IsoWeekSpanningANewYearIsOneWeek) {
    // 2020-12-31 is a Thursday and 2021-01-03 a Sunday: both in ISO week 2020-W53.
    setNow(at(year(2020) / 12 / 31));
    score("a", "Ann", 10);
    setNow(at(year(2021) / 1 / 3, 23, 0, 0));
    score("b", "Bob", 20);
    EXPECT_EQ(rows(ranking("week", "a")), (Rows{{1, "Bob", 20}, {2, "Ann", 10}}));
    // The week board joins the two days across New Year, while the day board still separates them.
    EXPECT_EQ(rows(ranking("day", "a")), (Rows{{1, "Bob", 20}}));
    setNow(at(year(2021) / 1 / 4, 0, 0, 1));  // Monday of 2021-W01
    score("c", "Cid", 5);
    EXPECT_EQ(rows(ranking("week", "a")), (Rows{{1, "Cid", 5}}));
    // 2024-12-30, a Monday, already belongs to 2025-W01; the Sunday before does not.
    setNow(at(year(2024) / 12 / 29));
    score("d", "Dee", 1);
    setNow(at(year(2024) / 12 / 30));
    score("e", "Eve", 2);
    setNow(at(year(2025) / 1 / 5, 23, 59, 59));
    score("f", "Fay", 3);
    // Eve's Monday in December and Fay's Sunday in January share a board, which a week tied to the
    // calendar year would split. Dee's result, one day before Eve's, falls in the week before.
    EXPECT_EQ(rows(ranking("week", "f")), (Rows{{1, "Fay", 3}, {2, "Eve", 2}}));
}

// A parameterised fixture runs only where it is instantiated, and a derived one needs this for
// itself. Test names end in the backend, such as "/Redis".
INSTANTIATE_TEST_SUITE_P(Backends, NeighbourTest, allBackends(), backendName);

}  // namespace
}  // namespace vollary::server::testing
