#include "engine/settings/stored_settings.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <system_error>
#include <variant>
#include <vector>

#include "engine/platform/log.h"
#include "engine/platform/utf8_text.h"
#include "engine/settings/value_store.h"

namespace vollary {
namespace {

namespace fs = std::filesystem;

// Bump together with a migration in SqliteStore::prepareSchema.
constexpr int kSchemaVersion = 1;
constexpr int kKindInt = 0;
constexpr int kKindText = 1;

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The log takes one line per event; integrity reports come as many.
std::string oneLine(std::string text) {
    constexpr size_t kMax = 200;
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The files SQLite may keep next to the database.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

class SqliteStore final : public ValueStore {
public:
    SqliteStore(fs::path file, Log& log) : file_(std::move(file)), log_(log) { loaded_ = connect(true); }

    ~SqliteStore() override {
        // Whatever the last frame changed but did not commit.
        commit();
        closeDb();
    }

    void commit() override {
        if (dirty_.empty()) return;
        if (readOnly_) {
            // Said once when opening: this session's changes live in memory only.
            clearDirty();
            return;
        }
        if (!loaded_) {
            // The file was never read, so writing our values into it could clobber the real ones:
            // this session stays in memory.
            clearDirty();
            return;
        }
        if (!db_ || fileReplaced()) {
            // The file went away (or was swapped) under us: write everything we hold to a new one.
            closeDb();
            if (!connect(false)) return;
            markAllDirty();
        }
        std::string reason;
        if (!writeDirty(reason)) {
            reportFailure("cannot save to " + file_.string() + " (" + reason +
                          "); keeping the changes and retrying at the next commit");
            return;
        }
        clearDirty();
        failureReported_ = false;
    }

    Stats stats() const override { return stats_; }

private:
    // ReadOnly: the file or its folder cannot be written; Newer: a later version of the game wrote
    // it. Both are read as they are and never written.
    enum class OpenResult { Ready, Corrupt, Failed, ReadOnly, Newer };

    // Opens the file, moving an unusable one aside. On failure reports once and leaves db_ null.
    bool connect(bool load) {
        fs::path dir = file_.parent_path();
        if (!dir.empty()) {
            std::error_code ec;
            fs::create_directories(dir, ec);
            if (ec) {
                return failOpen("cannot create the folder " + dir.string() + " (" + ec.message() + ")");
            }
        }
        std::string reason;
        OpenResult r = tryOpen(load, reason);
        if (r == OpenResult::Ready) return true;
        closeDb();
        if (r == OpenResult::ReadOnly || r == OpenResult::Newer) return openReadOnly(load, reason);
        if (r == OpenResult::Failed) return failOpen("cannot open " + file_.string() + " (" + reason + ")");

        std::string aside, moveError;
        if (!moveAside(aside, moveError)) {
            return failOpen("cannot use " + file_.string() + " (" + reason + ") and cannot move it aside (" +
                            moveError + ")");
        }
        report("Stored settings: " + file_.string() + " could not be used (" + reason + "); moved it to " + aside +
               " and starting with defaults");
        std::string freshReason;
        if (tryOpen(load, freshReason) == OpenResult::Ready) return true;
        closeDb();
        return failOpen("cannot create " + file_.string() + " (" + freshReason + ")");
    }

    // Reads what an unwritable or newer file holds and keeps the session in memory; a file that
    // cannot even be read that way leaves the defaults. Either way nothing is moved or written.
    bool openReadOnly(bool load, const std::string& why) {
        std::string reason;
        bool read = readOnlyPass("file:" + uriPath() + "?mode=ro", load, reason);
        // A write-ahead log beside the file needs a writable folder; without one, read the file alone.
        if (!read) read = readOnlyPass("file:" + uriPath() + "?immutable=1", load, reason);
        closeDb();
        readOnly_ = true;
        loaded_ = true;
        if (read) {
            report("Stored settings: " + file_.string() + " " + why + "; read " + std::to_string(values_.size()) +
                   " settings from it, and changes made now will not be kept");
        } else {
            report("Stored settings: " + file_.string() + " " + why + " and could not be read (" + reason +
                   "); starting with defaults, and changes made now will not be kept");
        }
        return read;
    }

    bool readOnlyPass(const std::string& uri, bool load, std::string& reason) {
        closeDb();
        int rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 500);
        select_ = prepare("SELECT key, kind, int_value, text_value FROM settings", rc);
        if (!select_) {
            reason = sqlite3_errmsg(db_);
            return false;
        }
        StoredEntryMap read;
        size_t skipped = 0;
        if (!readRows(read, skipped, rc)) {
            reason = sqlite3_errmsg(db_);
            return false;
        }
        if (load) values_ = std::move(read);
        return true;
    }

    std::string uriPath() const {
        // Characters that a URI gives a meaning to are escaped; the rest of the path stands as it is.
        std::string out;
        for (char c : fs::absolute(file_).string()) {
            if (c == '%' || c == '?' || c == '#') {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
        return out;
    }

    // Every usable row of the select statement; false on a read error (rc says which).
    bool readRows(StoredEntryMap& read, size_t& skipped, int& rc) {
        sqlite3_stmt* s = select_.get();
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // A file edited by hand or by another program may hold any bytes.
            std::string key = validUtf8(columnText(s, 0));
            int kind = sqlite3_column_int(s, 1);
            if (kind == kKindInt && sqlite3_column_type(s, 2) == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(s, 2);
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                    read.emplace(std::move(key), StoredEntry{static_cast<int>(v)});
                    continue;
                }
            } else if (kind == kKindText && sqlite3_column_type(s, 3) == SQLITE_TEXT) {
                read.emplace(std::move(key), StoredEntry{validUtf8(columnText(s, 3))});
                continue;
            }
            ++skipped;
        }
        select_.reset();
        return rc == SQLITE_DONE;
    }

    OpenResult tryOpen(bool load, std::string& reason) {
        // An existing file in a folder that cannot be written: the write-ahead log could not be kept.
        if (pathExists(file_) && ::access(file_.parent_path().empty() ? "." : file_.parent_path().c_str(), W_OK) != 0) {
            reason = "is in a folder that cannot be written";
            return OpenResult::ReadOnly;
        }
        int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            return OpenResult::Failed;
        }
        sqlite3_extended_result_codes(db_, 1);
        // Until the file is known to be good, closing must not fold a write-ahead log into it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db_, 500);
        if (sqlite3_db_readonly(db_, "main") == 1) {
            reason = "cannot be written";
            return OpenResult::ReadOnly;
        }

        auto fail = [&](int code, std::string what) {
            reason = std::move(what) + ": " + sqlite3_errmsg(db_);
            return isCorruption(code) ? OpenResult::Corrupt : OpenResult::Failed;
        };

        Statement check = prepare("PRAGMA quick_check", rc);
        if (!check) return fail(rc, "integrity check");
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, "integrity check");
        std::string verdict = columnText(check.get(), 0);
        if (verdict != "ok") {
            reason = "integrity check: " + oneLine(verdict);
            return OpenResult::Corrupt;
        }
        check.reset();

        int version = 0;
        int objects = 0;
        if (!scalar("PRAGMA user_version", version, rc)) return fail(rc, "reading the version");
        if (!scalar("SELECT count(*) FROM sqlite_master", objects, rc)) return fail(rc, "reading the layout");
        bool fresh = version == 0 && objects == 0;
        if (version > kSchemaVersion) {
            reason = "was written by a newer version of the game (layout " + std::to_string(version) + ")";
            return OpenResult::Newer;
        }
        if (!fresh && version != kSchemaVersion) {
            reason =
                version == 0 ? "not a settings database" : "unknown settings layout version " + std::to_string(version);
            return OpenResult::Corrupt;
        }

        // An existing file must prove usable before anything is written to it.
        if (!fresh) {
            OpenResult r = prepareStatements(reason);
            if (r != OpenResult::Ready) return r;
        }

        // WAL with synchronous=NORMAL: a committed transaction survives the process being killed.
        std::string mode;
        if (!scalarText("PRAGMA journal_mode=WAL", mode, rc)) return fail(rc, "switching to the write-ahead log");
        if (!exec("PRAGMA synchronous=NORMAL", rc)) return fail(rc, "setting synchronous mode");

        if (fresh) {
            if (!exec("BEGIN IMMEDIATE", rc) ||
                !exec("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                      "int_value INTEGER, text_value TEXT)",
                      rc) ||
                !exec("PRAGMA user_version=" + std::to_string(kSchemaVersion), rc) || !exec("COMMIT", rc)) {
                OpenResult r = fail(rc, "creating the table");
                exec("ROLLBACK", rc);
                return r;
            }
        }

        if (fresh) {
            OpenResult r = prepareStatements(reason);
            if (r != OpenResult::Ready) return r;
        }

        StoredEntryMap read;
        size_t skipped = 0;
        if (!readRows(read, skipped, rc)) return fail(rc, "reading the settings");

        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0) {
            reason = "the file vanished while opening";
            return OpenResult::Failed;
        }
        dev_ = st.st_dev;
        ino_ = st.st_ino;

        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        // Commits run inside the frame: a busy file is retried next frame rather than waited for.
        sqlite3_busy_timeout(db_, 0);
        if (load) {
            values_ = std::move(read);
            if (skipped > 0) {
                report("Stored settings: ignored " + std::to_string(skipped) + " unreadable entries in " +
                       file_.string());
            }
        }
        return OpenResult::Ready;
    }

    OpenResult prepareStatements(std::string& reason) {
        int rc = SQLITE_OK;
        select_ = prepare("SELECT key, kind, int_value, text_value FROM settings", rc);
        if (!select_) return schemaFailure(rc, reason);
        upsert_ = prepare(
            "INSERT INTO settings(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value, "
            "text_value = excluded.text_value",
            rc);
        if (!upsert_) return schemaFailure(rc, reason);
        begin_ = prepare("BEGIN IMMEDIATE", rc);
        commit_ = prepare("COMMIT", rc);
        rollback_ = prepare("ROLLBACK", rc);
        if (!begin_ || !commit_ || !rollback_) {
            reason = std::string("preparing statements: ") + sqlite3_errmsg(db_);
            return OpenResult::Failed;
        }
        return OpenResult::Ready;
    }

    OpenResult schemaFailure(int rc, std::string& reason) {
        reason = std::string("unusable settings layout: ") + sqlite3_errmsg(db_);
        // A plain error here means the table does not have the columns or key we need.
        return (rc & 0xff) == SQLITE_ERROR || isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }

    bool writeDirty(std::string& reason) {
        int rc = sqlite3_step(begin_.get());
        sqlite3_reset(begin_.get());
        if (rc != SQLITE_DONE) {
            reason = sqlite3_errmsg(db_);
            return false;
        }
        sqlite3_stmt* s = upsert_.get();
        for (auto it : dirty_) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            const std::string& key = it->first;
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (const int* v = std::get_if<int>(&it->second.value)) {
                sqlite3_bind_int(s, 2, kKindInt);
                sqlite3_bind_int(s, 3, *v);
            } else {
                const std::string& text = std::get<std::string>(it->second.value);
                sqlite3_bind_int(s, 2, kKindText);
                sqlite3_bind_text(s, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
            rc = sqlite3_step(s);
            if (rc != SQLITE_DONE) {
                reason = sqlite3_errmsg(db_);
                sqlite3_reset(s);
                abortTransaction();
                return false;
            }
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        rc = sqlite3_step(commit_.get());
        sqlite3_reset(commit_.get());
        if (rc != SQLITE_DONE) {
            reason = sqlite3_errmsg(db_);
            abortTransaction();
            return false;
        }
        ++stats_.transactions;
        stats_.rowsWritten += dirty_.size();
        return true;
    }

    void abortTransaction() {
        if (sqlite3_get_autocommit(db_)) return;
        sqlite3_step(rollback_.get());
        sqlite3_reset(rollback_.get());
        // A connection stuck inside a transaction is dropped; the next commit opens the file again.
        if (!sqlite3_get_autocommit(db_)) closeDb();
    }

    bool fileReplaced() const {
        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0) return true;
        return st.st_dev != dev_ || st.st_ino != ino_;
    }

    // Renames the file and its companions to <file>.corrupt-<UTC time>[-n]<companion>.
    bool moveAside(std::string& aside, std::string& error) {
        std::string stamp = utcStamp();
        std::string base;
        for (int n = 0;; ++n) {
            base = file_.string() + ".corrupt-" + stamp + (n == 0 ? "" : "-" + std::to_string(n));
            bool taken = pathExists(base);
            for (const char* c : kCompanions) taken = taken || pathExists(base + c);
            if (!taken) break;
        }
        std::error_code ec;
        if (pathExists(file_)) {
            fs::rename(file_, base, ec);
            if (ec) {
                error = ec.message();
                return false;
            }
        }
        for (const char* c : kCompanions) {
            fs::path from = file_.string() + c;
            if (!pathExists(from)) continue;
            // A log left behind would be replayed into the new file, so this must succeed too.
            fs::rename(from, base + c, ec);
            if (ec) {
                error = "moving " + from.string() + ": " + ec.message();
                return false;
            }
        }
        aside = base;
        return true;
    }

    bool failOpen(const std::string& what) {
        closeDb();
        reportFailure(what + "; settings are kept in memory only");
        return false;
    }

    void reportFailure(const std::string& what) {
        if (failureReported_) return;
        failureReported_ = true;
        report("Stored settings: " + what);
    }

    void report(const std::string& line) { log_.error(line); }

    void closeDb() {
        select_.reset();
        upsert_.reset();
        begin_.reset();
        commit_.reset();
        rollback_.reset();
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    Statement prepare(const std::string& sql, int& rc) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            return nullptr;
        }
        return Statement(s);
    }

    bool exec(const std::string& sql, int& rc) {
        Statement s = prepare(sql, rc);
        if (!s) return false;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {}
        return rc == SQLITE_DONE;
    }

    bool scalar(const std::string& sql, int& out, int& rc) {
        Statement s = prepare(sql, rc);
        if (!s) return false;
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return false;
        out = sqlite3_column_int(s.get(), 0);
        return true;
    }

    bool scalarText(const std::string& sql, std::string& out, int& rc) {
        Statement s = prepare(sql, rc);
        if (!s) return false;
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return false;
        out = columnText(s.get(), 0);
        return true;
    }

    static std::string columnText(sqlite3_stmt* s, int col) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        int n = sqlite3_column_bytes(s, col);
        return p ? std::string(p, static_cast<size_t>(n)) : std::string();
    }

    fs::path file_;
    Log& log_;
    sqlite3* db_ = nullptr;
    Statement select_, upsert_, begin_, commit_, rollback_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool loaded_ = false;
    bool readOnly_ = false;
    bool failureReported_ = false;
    Stats stats_;
};

}  // namespace

std::unique_ptr<StoredSettings> StoredSettings::open(const std::filesystem::path& file, Log& log) {
    return std::make_unique<SqliteStore>(file, log);
}

}  // namespace vollary
