/*
 * Decides whether an opened database file can be served, and fills in the tables when it is empty.
 * Opening runs a quick integrity check, then either creates the schema in one transaction or
 * compares the version and column names with what the code expects. The offline check shares those
 * helpers but runs the full integrity check and returns its findings as text instead of throwing.
 * The SQL text, the expected column lists and kSchemaVersion describe the same schema and have to
 * change together.
 */
#include "server/sqlite_schema.h"

#include <optional>

namespace vollary::server {
namespace {

// The user_version set at the end has to equal kSchemaVersion. If the constant alone went to 2, a
// new file would still be stamped 1 and be refused the next time it is opened.
constexpr const char* kSchema = R"sql(
CREATE TABLE players(
  id      INTEGER PRIMARY KEY,
  game    INTEGER NOT NULL,
  token   TEXT    NOT NULL,
  name    TEXT    NOT NULL DEFAULT '',
  os      TEXT    NOT NULL DEFAULT 'undefined',
  created INTEGER NOT NULL,
  UNIQUE(game, token));
CREATE TABLE results(
  id     INTEGER PRIMARY KEY,
  player INTEGER NOT NULL REFERENCES players(id),
  points INTEGER NOT NULL,
  mode   TEXT,
  dead   INTEGER NOT NULL,
  stage  TEXT    NOT NULL,
  os     TEXT,
  ranked INTEGER NOT NULL,
  at     INTEGER NOT NULL);
-- Each player's best ranked points per board and window: board 0 global (period 0), 1 day, 2 week.
CREATE TABLE best(
  game   INTEGER NOT NULL,
  board  INTEGER NOT NULL,
  period INTEGER NOT NULL,
  player INTEGER NOT NULL,
  points INTEGER NOT NULL,
  PRIMARY KEY(game, board, period, player)) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";
// Boards are read in their order from memory, so the order index earlier versions kept (derived from
// `best` alone, and rebuilt by them when missing) would only cost every post its page writes.
constexpr const char* kIndexes = "DROP INDEX IF EXISTS best_order;";

struct Table {
    const char* name;
    std::vector<std::string> columns;
};

// Column names stand in the order kSchema declares them, because schemaProblems compares whole
// lists and a reordered table counts as different.
const std::vector<Table>& expectedTables() {
    static const std::vector<Table> tables{
        {"players", {"id", "game", "token", "name", "os", "created"}},
        {"results", {"id", "player", "points", "mode", "dead", "stage", "os", "ranked", "at"}},
        {"best", {"game", "board", "period", "player", "points"}},
    };
    return tables;
}

// First column of the first row, or 0 when the query gives no row.
std::int64_t single(sqlite::Connection& conn, const char* sql) {
    sqlite::Query q(conn, sql);
    return q.step() ? q.integer(0) : 0;
}

// The first `limit` lines of an integrity check; "ok" alone when nothing is wrong.
std::vector<std::string> integrity(sqlite::Connection& conn, bool full) {
    std::vector<std::string> lines;
    // quick_check skips comparing index contents with their tables, which makes it cheap enough
    // for each start; the full check includes that.
    sqlite::Query q(conn, full ? "PRAGMA integrity_check(20)" : "PRAGMA quick_check(5)");
    while (q.step()) lines.push_back(q.text(0));
    return lines;
}

// What is wrong with the schema of a file that is not empty.
std::vector<std::string> schemaProblems(sqlite::Connection& conn) {
    std::vector<std::string> problems;
    const auto version = single(conn, "PRAGMA user_version");
    if (version != kSchemaVersion) {
        problems.push_back("schema version " + std::to_string(version) + ", but this server reads version " +
                           std::to_string(kSchemaVersion));
        // The column lists describe kSchemaVersion only, so comparing them with another version's
        // tables would add nothing useful.
        return problems;
    }
    for (const auto& table : expectedTables()) {
        std::vector<std::string> columns;
        {
            sqlite::Query q(conn, "SELECT name FROM pragma_table_info(?1)");
            q.bind(1, std::string_view(table.name));
            while (q.step()) columns.push_back(q.text(0));
        }
        if (columns.empty()) {
            problems.push_back(std::string("table ") + table.name + " is missing");
        } else if (columns != table.columns) {
            std::string have;
            for (const auto& c : columns) have += (have.empty() ? "" : ", ") + c;
            std::string want;
            for (const auto& c : table.columns) want += (want.empty() ? "" : ", ") + c;
            problems.push_back(std::string("table ") + table.name + " has columns (" + have + "), expected (" + want +
                               ")");
        }
    }
    return problems;
}

// Both must hold: a file without tables but with a version set is not taken for new, and goes to
// the schema check instead.
bool isEmpty(sqlite::Connection& conn) {
    return single(conn, "SELECT COUNT(*) FROM sqlite_schema") == 0 && single(conn, "PRAGMA user_version") == 0;
}

}  // namespace

void prepareSchema(sqlite::Connection& conn, int pageSize) {
    const std::string& file = conn.file();
    if (sqlite3_db_readonly(conn.handle(), "main") == 1)
        throw StorageError(file + " is read-only: the server must be able to write it and create files beside it");
    try {
        std::vector<std::string> check;
        try {
            check = integrity(conn, false);
        } catch (const StorageError& e) {
            // Damage can make the check itself fail, so its error becomes the check's answer and
            // is reported as damage below. The cut relies on the message starting with "sqlite: ".
            check = {std::string(e.what()).substr(std::string("sqlite: ").size())};
        }
        if (check.empty() || check.front() != "ok")
            throw StorageError(file + " is damaged (" + (check.empty() ? std::string("no answer") : check.front()) +
                               "); see --check-db for the full check, and restore a backup");
        if (isEmpty(conn)) {
            // Only takes effect before the first page is written, which the tables below do.
            const std::string pages = "PRAGMA page_size = " + std::to_string(pageSize);
            conn.exec(pages.c_str());
            // Tables and user_version commit together, so a start interrupted here leaves an empty
            // file that the next start can fill.
            conn.exec("BEGIN IMMEDIATE");
            conn.exec(kSchema);
            conn.exec(kIndexes);
            conn.exec("COMMIT");
            return;
        }
        const auto problems = schemaProblems(conn);
        if (!problems.empty())
            throw StorageError(file + " is not a ranking file this server can use: " + problems.front() +
                               " (damaged, or written by another program or version)");
        conn.exec(kIndexes);
    } catch (const StorageError& e) {
        const std::string what = e.what();
        // Messages thrown above already begin with the file name and pass unchanged; errors from
        // SQLite calls do not, and get it put in front.
        if (what.rfind(file, 0) == 0) throw;
        throw StorageError(file + " cannot be used: " + what);
    }
}

std::vector<std::string> checkRankingFile(const std::filesystem::path& file) {
    std::error_code ec;
    // With an error code the test does not throw; a path that cannot be examined is reported as
    // not existing.
    if (!std::filesystem::exists(file, ec)) return {"the file does not exist"};
    try {
        sqlite::Connection conn(file.string(), false, true);
        auto lines = integrity(conn, true);
        // A sound file answers with the single line "ok", which becomes the empty list that
        // callers read as no problems.
        if (lines.size() == 1 && lines.front() == "ok") lines.clear();
        // The schema is compared only once the integrity check is clear, and an empty file passes,
        // since prepareSchema would fill it.
        if (lines.empty() && !isEmpty(conn)) lines = schemaProblems(conn);
        return lines;
    } catch (const StorageError& e) {
        return {e.what()};
    }
}

}  // namespace vollary::server
