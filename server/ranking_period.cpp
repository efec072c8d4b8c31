/*
 * Translates board names and maps a moment to the number of the window it falls in, without any
 * state.
 */
#include "server/ranking_period.h"

namespace vollary::server {

Clock systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::optional<Board> boardFromName(std::string_view name) {
    if (name == "global") return Board::Global;
    if (name == "day") return Board::Day;
    if (name == "week") return Board::Week;
    return std::nullopt;
}

std::string_view boardName(Board board) {
    switch (board) {
        case Board::Global:
            return "global";
        case Board::Day:
            return "day";
        case Board::Week:
            return "week";
    }
    return "global";
}

std::int64_t periodOf(Board board, std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // floor rounds down before 1970 as well, where a plain cast would round towards zero.
    const sys_days day = floor<days>(at);
    switch (board) {
        case Board::Global:
            return 0;
        case Board::Day:
            return day.time_since_epoch().count();
        case Board::Week: {
            // ISO weekdays run from Monday 1 to Sunday 7. Thursday 1970-01-01 is day 0, three days
            // after Monday, so its week is -3.
            const unsigned sinceMonday = weekday(day).iso_encoding() - 1;
            return (day - days(sinceMonday)).time_since_epoch().count();
        }
    }
    return 0;
}

}  // namespace vollary::server
