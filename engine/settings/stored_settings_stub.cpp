// STUB until the SQLite store lands: an in-memory store.
#include <map>
#include <variant>

#include "engine/settings/stored_settings.h"

namespace vollary {
namespace {
// Keeps settings in a sorted map whose values are either an int or a text, and serves both factory
// functions, so a store from open() ignores its path and log and starts empty. A setter replaces
// whatever the key held, even a value of the other type. Since nothing leaves memory, commit()
// does nothing and stats() stays at zero.
class MemoryStore : public StoredSettings {
public:
    int getInt(std::string_view k, int d) const override {
        auto it = v_.find(std::string(k));
        // The type is tested before std::get, which would throw std::bad_variant_access on a key
        // that holds a text.
        return it != v_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : d;
    }
    void setInt(std::string_view k, int v) override { v_[std::string(k)] = v; }
    std::string getString(std::string_view k, std::string_view d) const override {
        auto it = v_.find(std::string(k));
        return it != v_.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second) : std::string(d);
    }
    void setString(std::string_view k, std::string_view v) override { v_[std::string(k)] = std::string(v); }
    bool has(std::string_view k) const override { return v_.count(std::string(k)) > 0; }
    void commit() override {}
    nlohmann::ordered_json toJson() const override {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (auto& [k, v] : v_) std::visit([&](auto& x) { j[k] = x; }, v);
        return j;
    }
    Stats stats() const override { return {}; }
    std::map<std::string, std::variant<int, std::string>> v_;
};
}  // namespace
std::unique_ptr<StoredSettings> StoredSettings::open(const std::filesystem::path&, Log&) { return std::make_unique<MemoryStore>(); }
std::unique_ptr<StoredSettings> StoredSettings::inMemory() { return std::make_unique<MemoryStore>(); }
}  // namespace vollary
