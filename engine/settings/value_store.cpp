#include "engine/settings/value_store.h"

#include <ctime>

namespace vollary {

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

std::unique_ptr<StoredSettings> StoredSettings::inMemory() { return std::make_unique<MemoryStore>(); }

}  // namespace vollary
