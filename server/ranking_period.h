#pragma once
// The three ranking boards and the time windows they cover, all in UTC.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vollary::server {

using Clock = std::function<std::chrono::system_clock::time_point()>;
Clock systemClock();

enum class Board : int { Global = 0, Day = 1, Week = 2 };

// "global", "day", "week" as they appear in request paths.
std::optional<Board> boardFromName(std::string_view name);
std::string_view boardName(Board board);

// The window a moment falls in: 0 for the global board, the day number since 1970-01-01 for the day
// board, and the day number of the Monday that starts the ISO week for the week board. Keying weeks by
// their Monday keeps weeks that straddle a new year whole.
std::int64_t periodOf(Board board, std::chrono::system_clock::time_point at);

}  // namespace vollary::server
