/*
 * Opens and tunes a connection, keeps its prepared statements for reuse until it closes, and turns
 * failures to open, run or prepare into StorageError.
 */
#include "server/sqlite_handles.h"

namespace vollary::server::sqlite {

Connection::Connection(const std::string& file, bool create, bool readOnly) : file_(file) {
    // NOMUTEX drops SQLite's own locking, so only one thread at a time may use a connection.
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // A failed open can still leave a handle to close; its message is copied first because
        // closing frees it.
        sqlite3_close_v2(db_);
        throw StorageError("cannot open " + file + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    try {
        exec("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16000; PRAGMA mmap_size = 1073741824;");
    } catch (const StorageError& e) {
        // The destructor does not run when the constructor throws.
        sqlite3_close_v2(db_);
        throw StorageError(file + ": " + e.what());
    }
}

Connection::~Connection() {
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
}

void Connection::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StorageError("sqlite: " + why);
    }
}

sqlite3_stmt* Connection::prepare(const char* sql) {
    // Looked up by pointer, not by text, so the string must outlive the connection.
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) fail();
    statements_.emplace(sql, st);
    return st;
}

void Connection::fail() { throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_)); }

}  // namespace vollary::server::sqlite
