/*
 * Checks how a time and a board become the number of a ranking window, and how board names map to
 * boards and back. Expected values come from calendar dates turned into days since 1 January 1970,
 * so no expected day or week number has to be worked out by hand. The cases sit on the edges:
 * midnight, Monday and Sunday, the turn of the year and times before 1970.
 */
#include "server/ranking_period.h"

#include <gtest/gtest.h>

namespace vollary::server {
namespace {

using namespace std::chrono;

system_clock::time_point utc(year_month_day day, int h = 0, int m = 0, int s = 0) {
    return sys_days(day) + hours(h) + minutes(m) + seconds(s);
}

std::int64_t dayNumber(year_month_day day) { return sys_days(day).time_since_epoch().count(); }

TEST(RankingPeriod, DaysTurnAtMidnightUtc) {
    EXPECT_EQ(periodOf(Board::Day, utc(year(1970) / 1 / 1)), 0);
    EXPECT_EQ(periodOf(Board::Day, utc(year(2024) / 3 / 15, 23, 59, 59)), dayNumber(year(2024) / 3 / 15));
    EXPECT_EQ(periodOf(Board::Day, utc(year(2024) / 3 / 16)), dayNumber(year(2024) / 3 / 16));
    // An hour before the epoch must round down to day -1. Division that truncates toward zero
    // would put it in day 0, together with 1 January 1970.
    EXPECT_EQ(periodOf(Board::Day, utc(year(1969) / 12 / 31, 23)), -1);
}

TEST(RankingPeriod, WeeksAreKeyedByTheirIsoMonday) {
    struct Case {
        year_month_day day;
        year_month_day monday;
    };
    const std::vector<Case> cases{
        {year(2024) / 3 / 11, year(2024) / 3 / 11},                                              // Monday
        {year(2024) / 3 / 17, year(2024) / 3 / 11},                                              // Sunday
        {year(2024) / 3 / 18, year(2024) / 3 / 18}, {year(2021) / 1 / 1, year(2020) / 12 / 28},  // 2020-W53
        {year(2021) / 1 / 3, year(2020) / 12 / 28}, {year(2021) / 1 / 4, year(2021) / 1 / 4},    // 2021-W01
        {year(2025) / 1 / 1, year(2024) / 12 / 30},  // 2025-W01 starts in 2024
        {year(1970) / 1 / 1, year(1969) / 12 / 29},  // before the epoch's day 0
    };
    for (const auto& c : cases) {
        // Both the last second and midnight of each date are tried, so a week that turned at
        // another hour would show up.
        EXPECT_EQ(periodOf(Board::Week, utc(c.day, 23, 59, 59)), dayNumber(c.monday)) << dayNumber(c.day);
        EXPECT_EQ(periodOf(Board::Week, utc(c.day)), dayNumber(c.monday)) << dayNumber(c.day);
    }
    // The Global board has a single window, numbered 0 whatever the date.
    EXPECT_EQ(periodOf(Board::Global, utc(year(2024) / 3 / 15)), 0);
}

TEST(RankingPeriod, BoardNames) {
    EXPECT_EQ(boardFromName("global"), Board::Global);
    EXPECT_EQ(boardFromName("day"), Board::Day);
    EXPECT_EQ(boardFromName("week"), Board::Week);
    EXPECT_EQ(boardFromName("month"), std::nullopt);
    EXPECT_EQ(boardName(Board::Week), "week");
}

}  // namespace
}  // namespace vollary::server
