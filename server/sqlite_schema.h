#pragma once
// The tables of the ranking file and the checks a file passes before it is served: a sound file
// (SQLite's integrity check), the server's schema version, and every table with the columns it expects.
#include <filesystem>
#include <string>
#include <vector>

#include "server/sqlite_handles.h"

namespace vollary::server {

inline constexpr int kSchemaVersion = 1;

// Creates the tables in a new, empty file, with pages of `pageSize` bytes; otherwise checks (quickly)
// that the file is sound and holds this server's schema (a file keeps the page size it was made with).
// Throws StorageError naming the file and what is wrong.
void prepareSchema(sqlite::Connection& conn, int pageSize = 4096);

// Everything wrong with a ranking file, from SQLite's full integrity check and the schema checks;
// empty when the file is sound. The file is opened read-only and never created.
std::vector<std::string> checkRankingFile(const std::filesystem::path& file);

}  // namespace vollary::server
