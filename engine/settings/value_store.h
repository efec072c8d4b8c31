#pragma once
// The in-memory copy every read of a store comes from, and the keys changed since its last commit;
// each backing (an SQLite file, the browser's local storage) writes the changed keys its own way.
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/platform/utf8_text.h"
#include "engine/settings/stored_settings.h"

namespace vollary {

using StoredValue = std::variant<int, std::string>;

struct StoredEntry {
    StoredValue value;
    bool dirty = false;
};
using StoredEntryMap = std::map<std::string, StoredEntry, std::less<>>;

// Map nodes never move and keys are never erased, so the dirty list can hold iterators.
class ValueStore : public StoredSettings {
public:
    int getInt(std::string_view key, int defaultValue) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return defaultValue;
        const int* v = std::get_if<int>(&it->second.value);
        return v ? *v : defaultValue;
    }

    void setInt(std::string_view key, int value) override {
        auto it = values_.find(key);
        if (it == values_.end()) {
            it = values_.emplace(std::string(key), StoredEntry{value}).first;
        } else if (int* v = std::get_if<int>(&it->second.value)) {
            if (*v == value) return;
            *v = value;
        } else {
            it->second.value = value;
        }
        markDirty(it);
    }

    std::string getString(std::string_view key, std::string_view defaultValue) const override {
        auto it = values_.find(key);
        if (it != values_.end()) {
            if (const std::string* v = std::get_if<std::string>(&it->second.value)) return *v;
        }
        return std::string(defaultValue);
    }

    void setString(std::string_view key, std::string_view raw) override {
        // Texts may come from a player or a server: the store only ever holds valid UTF-8.
        const std::string checked = isValidUtf8(raw) ? std::string() : validUtf8(raw);
        const std::string_view value = checked.empty() ? raw : std::string_view(checked);
        auto it = values_.find(key);
        if (it == values_.end()) {
            it = values_.emplace(std::string(key), StoredEntry{std::string(value)}).first;
        } else if (std::string* v = std::get_if<std::string>(&it->second.value)) {
            if (*v == value) return;
            v->assign(value);
        } else {
            it->second.value = std::string(value);
        }
        markDirty(it);
    }

    bool has(std::string_view key) const override { return values_.find(key) != values_.end(); }

    nlohmann::ordered_json toJson() const override {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& item : values_) {
            std::visit([&](const auto& v) { out[item.first] = v; }, item.second.value);
        }
        return out;
    }

protected:
    void markDirty(StoredEntryMap::iterator it) {
        if (it->second.dirty) return;
        it->second.dirty = true;
        dirty_.push_back(it);
    }
    void markAllDirty() {
        for (auto it = values_.begin(); it != values_.end(); ++it) markDirty(it);
    }
    void clearDirty() {
        for (auto it : dirty_) it->second.dirty = false;
        dirty_.clear();
    }

    StoredEntryMap values_;
    std::vector<StoredEntryMap::iterator> dirty_;
};

class MemoryStore final : public ValueStore {
public:
    void commit() override { clearDirty(); }
    Stats stats() const override { return {}; }
};

}  // namespace vollary
