#pragma once
// What the programs need to know about Vollary: its scenes in build order, the first scene,
// how to point it at a ranking server and how to hand the bird to the autopilot.
#include "engine/runtime/runner.h"

namespace vollary {

GameDefinition vollaryGame();
void registerVollaryScenes(Engine& engine);

}  // namespace vollary
