/*
 * Makes the in-memory store, handed out through its base class.
 */
#include "engine/settings/value_store.h"

namespace vollary {

std::unique_ptr<StoredSettings> StoredSettings::inMemory() { return std::make_unique<MemoryStore>(); }

}  // namespace vollary
