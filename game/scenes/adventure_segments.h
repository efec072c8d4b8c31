#pragma once
// The adventure obstacles, the start segment and the bird house, as templates of a scene.
//
// Every segment has a floor (with grass) and a rock ceiling, both solid, and is built around its
// root on the corridor's centre line; turned half a turn about x it is still a corridor with the
// grass overhead. Ordinary obstacles are green pipe pairs with the gap at one of three heights;
// the special ones are each their own colour: the violet flip gate, the grey stone pillar that
// splits a gap in two, the red thorn gate, the orange twin gates.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/world.h"

namespace vollary::adventure {

// Every obstacle a level file may name, ordinary ones first.
const std::vector<std::string>& obstacleTemplateNames();
bool isSpecialObstacle(std::string_view name);

// The obstacle's template in this world, added on first use. The name must be one of the above.
ObjectTemplate& obstacleTemplate(World& world, std::string_view name);
ObjectTemplate& startTemplate(World& world);
// The house on its post; the nest stands 3.6 beyond its root and 5.35 above it.
ObjectTemplate& birdHouseTemplate(World& world);

// Builds an obstacle under `root` directly (hand-built courses).
void buildObstacle(World& world, SceneObject& root, std::string_view name);

}  // namespace vollary::adventure
