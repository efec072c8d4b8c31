#pragma once
// The persistent key/value store: 32-bit integers and texts under text keys, in one SQLite file.
// Reads come from memory; writes that change nothing cost nothing; changes reach the disk once per
// frame, in one transaction, when commit() is called at the end of the frame.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vollary {

class Log;

class StoredSettings {
public:
    // Destroying a file-backed store commits whatever is still pending.
    virtual ~StoredSettings() = default;

    // Opens or creates the database file (and its folder). A file that cannot be read as a settings
    // database is renamed aside with a timestamp suffix, reported once in the log and on stderr
    // naming both files, and the store starts empty. Never deletes anything.
    static std::unique_ptr<StoredSettings> open(const std::filesystem::path& file, Log& log);
    // A store that keeps nothing on disk (tests, and runs that must not touch the data dir).
    static std::unique_ptr<StoredSettings> inMemory();

    // A key holding the other type reads as the default.
    virtual int getInt(std::string_view key, int defaultValue) const = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual std::string getString(std::string_view key, std::string_view defaultValue) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual bool has(std::string_view key) const = 0;

    // Writes this frame's changes in one transaction; does nothing when nothing changed. A failed
    // commit is logged once and its changes stay pending for the next one; reads never lose them.
    virtual void commit() = 0;

    // Every key with its value (integers as numbers, texts as strings), keys in sorted order.
    virtual nlohmann::ordered_json toJson() const = 0;

    struct Stats {
        uint64_t transactions = 0;  // transactions committed
        uint64_t rowsWritten = 0;   // rows written by them
    };
    virtual Stats stats() const = 0;
};

}  // namespace vollary
