#pragma once
// What the programs need to know about Vollary: its scenes in build order, the first scene,
// how to point it at a ranking server and how to hand the bird to the autopilot.
#include "engine/runtime/runner.h"

namespace vollary {

GameDefinition vollaryGame();
// Where the bird is and how it moves, its tubes and whether its run has ended.
RunState vollaryRunState(Engine& engine);
// The game's own scenes, in the order of its scene list.
void registerVollaryScenes(Engine& engine);
// "RunnerTest", the headless runner's probe scene: only the runner and its tests load it.
void registerRunnerTestScene(Engine& engine);

}  // namespace vollary
