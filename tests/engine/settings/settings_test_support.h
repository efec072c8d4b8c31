/*
 * Gives a test an empty folder of its own, a log that does not echo, and a store on settings.db
 * inside that folder. The raw helpers then look at or change the same file behind the store's
 * back, through plain streams or a separate SQLite connection, so a test can tell what is on disk
 * from what the store remembers. SetUp must have run before the paths are used, so a derived
 * fixture that overrides it calls this one first.
 */
#pragma once
// Shared helpers for the stored-settings tests: a scratch folder per test and raw file access.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/log.h"
#include "engine/settings/stored_settings.h"

namespace vollary::test {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the file with a plain connection, outside the store.
inline void rawExec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message belongs to SQLite, so it is copied before it is freed; the result is checked
    // last so that the connection is closed even when the SQL failed.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// The int stored under key on disk (read with a plain connection), or -1 when there is no such row.
inline long long rawInt(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        return -2;
    }
    sqlite3_stmt* s = nullptr;
    long long out = -1;
    if (sqlite3_prepare_v2(db, "SELECT int_value FROM settings WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        // A row that holds a text has a NULL int_value, which SQLite converts to 0, so 0 does not
        // prove that an int was stored.
        if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
    } else {
        // The query could not be prepared, for example because there is no settings table.
        out = -3;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

class SettingsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterized tests have slashes in their names, which would make nested folders:
        // Both/StoreSemantics becomes Both_StoreSemantics.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // The process id keeps test programs running at the same time out of one another's
        // folders.
        dir_ = fs::temp_directory_path() / ("vollary-settings-" + std::to_string(::getpid())) / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "settings.db";
        log_.setEcho(false);
    }
    void TearDown() override {
        std::error_code ec;
        // Removes the whole per-process folder; the error code overload keeps a failed cleanup
        // from throwing.
        fs::remove_all(dir_.parent_path(), ec);
    }

    std::unique_ptr<StoredSettings> open() { return StoredSettings::open(file_, log_); }

    // The moved-aside database files (settings.db.corrupt-*), without their -wal/-shm companions.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename().string();
            bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (name.starts_with("settings.db.corrupt-") && !companion) out.push_back(e.path());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
    fs::path file_;
    Log log_;
};

}  // namespace vollary::test
