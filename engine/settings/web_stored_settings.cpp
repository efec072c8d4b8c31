// The stored settings in the browser: the whole map as one JSON text under one local-storage key,
// rewritten at each frame's commit (a store holds a few dozen keys), so a reload finds every value
// the last frame wrote.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/platform/log.h"
#include "engine/settings/value_store.h"

// clang-format off
// Returns a malloc'd copy of the item, or null when there is none or no storage at all.
EM_JS(char*, vollary_storage_get, (const char* key), {
    try {
        var s = globalThis.localStorage;
        if (!s) return 0;
        var v = s.getItem(UTF8ToString(key));
        if (v === null) return 0;
        var n = lengthBytesUTF8(v) + 1;
        var p = _malloc(n);
        stringToUTF8(v, p, n);
        return p;
    } catch (e) {
        return 0;
    }
});

// 1 when written; 0 when the browser refused (storage full, disabled, private mode).
EM_JS(int, vollary_storage_set, (const char* key, const char* value), {
    try {
        var s = globalThis.localStorage;
        if (!s) return 0;
        s.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, vollary_storage_available, (), {
    try { return globalThis.localStorage ? 1 : 0; } catch (e) { return 0; }
});
// clang-format on

namespace vollary {
namespace {

constexpr int kFormatVersion = 1;

std::optional<std::string> readItem(const std::string& key) {
    char* p = vollary_storage_get(key.c_str());
    if (!p) return std::nullopt;
    std::string out(p);
    std::free(p);
    return out;
}

class LocalStorageStore final : public ValueStore {
public:
    LocalStorageStore(std::string key, Log& log) : key_(std::move(key)), log_(log) {}

    void load() {
        if (!vollary_storage_available()) {
            report("this browser keeps no local storage; settings last until the page closes");
            readOnly_ = true;
            return;
        }
        const auto text = readItem(key_);
        if (!text) return;
        const auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_object() ||
            !doc.value("version", 0)) {
            // Kept beside, never dropped: someone may want it back.
            const std::string aside = key_ + ".corrupt-" + utcStamp();
            vollary_storage_set(aside.c_str(), text->c_str());
            report(key_ + " could not be read; kept it as " + aside + " and started with defaults");
            return;
        }
        for (const auto& [k, v] : doc["values"].items()) {
            if (v.is_number_integer()) {
                const auto n = v.get<int64_t>();
                if (n >= INT32_MIN && n <= INT32_MAX) values_.emplace(k, StoredEntry{static_cast<int>(n)});
            } else if (v.is_string()) {
                values_.emplace(k, StoredEntry{v.get<std::string>()});
            }
        }
        if (doc.value("version", 0) > kFormatVersion) {
            readOnly_ = true;
            report(key_ + " were written by a newer version of the game; they are read, and changes are not kept");
        }
    }

    void commit() override {
        if (dirty_.empty()) return;
        if (readOnly_) {
            clearDirty();
            return;
        }
        nlohmann::ordered_json doc;
        doc["version"] = kFormatVersion;
        doc["values"] = toJson();
        const std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!vollary_storage_set(key_.c_str(), text.c_str())) {
            // Kept pending: the next commit tries again with everything changed since.
            if (!failed_) report("the settings could not be written to the browser's storage; retrying");
            failed_ = true;
            return;
        }
        failed_ = false;
        stats_.transactions += 1;
        stats_.rowsWritten += dirty_.size();
        clearDirty();
    }

    Stats stats() const override { return stats_; }

private:
    void report(const std::string& line) {
        const std::string full = "Stored settings: " + line;
        log_.write(full);
        if (!log_.echo()) std::fprintf(stderr, "%s\n", full.c_str());
    }

    std::string key_;
    Log& log_;
    bool readOnly_ = false;
    bool failed_ = false;
    Stats stats_;
};

}  // namespace

std::unique_ptr<StoredSettings> StoredSettings::open(const std::filesystem::path& file, Log& log) {
    auto store = std::make_unique<LocalStorageStore>("vollary:" + file.generic_string(), log);
    store->load();
    return store;
}

}  // namespace vollary
