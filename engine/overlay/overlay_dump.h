#pragma once
// The runner's view of the overlays.
#include <nlohmann/json.hpp>

#include "engine/scene/world.h"

namespace vollary {

// Every text and image overlay of the world (active or not), in object order, as the runner's dump
// lists them: {"object", "kind", "text", "fontSize", "color", "position", "pixelInset", "active"};
// an image overlay's "text" is empty and it adds "image" (the image's name).
nlohmann::ordered_json overlayDump(World& world);

}  // namespace vollary
