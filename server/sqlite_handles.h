#pragma once
// Small owners of SQLite handles: a connection with its prepared statements, one use of a statement,
// and write and read transactions that end themselves. Every value goes into SQL through a binding.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/ranking_storage.h"

namespace vollary::server::sqlite {

class Connection {
public:
    // Opens the file read-write (creating it when `create`), or only for reading; throws StorageError
    // naming the file.
    Connection(const std::string& file, bool create, bool readOnly = false);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const char* sql);
    // Statements are prepared once per connection; the SQL texts are constants of the callers.
    sqlite3_stmt* prepare(const char* sql);
    [[noreturn]] void fail();
    sqlite3* handle() { return db_; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One use of a prepared statement.
class Query {
public:
    Query(Connection& c, const char* sql) : conn_(c), st_(c.prepare(sql)) {}
    ~Query() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int i, std::int64_t v) { return check(sqlite3_bind_int64(st_, i, v)); }
    Query& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
    Query& bind(int i, std::string_view v) {
        return check(sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    Query& bind(int i, const std::optional<std::string>& v) {
        return v ? bind(i, std::string_view(*v)) : check(sqlite3_bind_null(st_, i));
    }
    // True while there is a row to read.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        conn_.fail();
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(st_, col); }
    std::string text(int col) {
        const auto* p = sqlite3_column_text(st_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st_, col)) : std::string();
    }

private:
    Query& check(int rc) {
        if (rc != SQLITE_OK) conn_.fail();
        return *this;
    }
    Connection& conn_;
    sqlite3_stmt* st_;
};

// A write transaction, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& c) : conn_(c) { conn_.exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        conn_.exec("COMMIT");
        done_ = true;
    }

private:
    Connection& conn_;
    bool done_ = false;
};

// One snapshot for all the queries of a download: a single lock round instead of one per statement.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& c) : conn_(c), commit_(c.prepare("COMMIT")) { Query(c, "BEGIN").step(); }
    ~ReadTransaction() {
        const int rc = sqlite3_step(commit_);
        sqlite3_reset(commit_);
        if (rc != SQLITE_DONE) sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& conn_;
    sqlite3_stmt* commit_;
};

}  // namespace vollary::server::sqlite
