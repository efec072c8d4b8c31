#pragma once
// The adventure scenes: the nine levels "1-1" to "1-9", each built from its level file, and the
// hand-built course "Aventura".
#include <string>

namespace vollary {

class Engine;

// Builds the level of that name; a level file with a fault stops with an error naming it.
void buildAdventureScene(Engine& engine, const std::string& level);
bool isAdventureScene(const std::string& sceneName);

}  // namespace vollary
