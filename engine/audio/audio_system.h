#pragma once
// STUB: contract only; the audio engineer replaces this file and keeps these signatures.
#include <nlohmann/json.hpp>

#include "engine/scene/world.h"

namespace vollary {

class AudioSystem : public WorldObserver {
public:
    explicit AudioSystem(World& world) : world_(world) {}
    // Every audio source of the world: {"object", "plays", "playing", "muted"}.
    nlohmann::ordered_json dump() const { return nlohmann::ordered_json::array(); }
    // Advances playback by the frame time (sources that finish stop playing).
    void advance(float dt) { (void)dt; }

private:
    World& world_;
};

}  // namespace vollary
