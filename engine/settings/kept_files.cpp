/*
 * Holds the name rule shared by the stores, and a store that keeps its files in a map, so they
 * vanish with the object. Only its write checks the name: a bad one never gets in, so the lookups
 * simply miss it.
 */
#include "engine/settings/kept_files.h"

#include <algorithm>
#include <map>

namespace vollary {

bool KeptFiles::validName(std::string_view name) {
    // Barring a leading dot rules out "." and "..", and '/' is not among the allowed characters,
    // so a name cannot lead out of its folder.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

namespace {

class MemoryFiles final : public KeptFiles {
public:
    bool write(const std::string& name, std::string_view bytes, std::string& error) override {
        if (!validName(name)) {
            error = "not a file name: " + name;
            return false;
        }
        files_[name] = std::string(bytes);
        return true;
    }
    std::optional<std::string> read(const std::string& name) const override {
        auto it = files_.find(name);
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    bool remove(const std::string& name) override { return files_.erase(name) > 0; }
    std::vector<std::string> list(std::string_view prefix) const override {
        std::vector<std::string> out;
        for (auto& [name, bytes] : files_)
            if (name.starts_with(prefix)) out.push_back(name);
        return out;
    }

private:
    // Ordered by name, so list() comes out sorted without a sort.
    std::map<std::string, std::string> files_;
};

}  // namespace

std::unique_ptr<KeptFiles> KeptFiles::inMemory() { return std::make_unique<MemoryFiles>(); }

}  // namespace vollary
