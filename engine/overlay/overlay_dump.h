#pragma once
// STUB: contract only; the GUI engineer replaces this file and keeps these signatures.
#include <nlohmann/json.hpp>

#include "engine/scene/world.h"

namespace vollary {

// Every text and image overlay of the world, as the runner's dump lists them.
inline nlohmann::ordered_json overlayDump(World& world) { (void)world; return nlohmann::ordered_json::array(); }

}  // namespace vollary
