#pragma once
// STUB: contract only; the rendering engineer replaces this file and keeps these signatures.
#include <nlohmann/json.hpp>

#include "engine/scene/world.h"

namespace vollary {

// {"position", "euler", "fieldOfView"} of the main camera, or null when there is none.
inline nlohmann::ordered_json cameraDump(World& world) { (void)world; return nullptr; }

}  // namespace vollary
