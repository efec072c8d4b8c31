#pragma once
// An adventure level as a designer writes it: one small text file per level (game/levels/*.level),
// compiled into the game. Each line is `field = value`; `#` starts a comment.
//
//   velocity = 4.5                      # forward speed at the start, units per second
//   templates = open-low open-mid       # the ordinary obstacles, token 1 is the first
//   specialTemplates = flip-gate        # the special obstacles, number 1 is the first
//   specialObstaclesDescription = 1 1   # one entry per special obstacle placed
//   invertedLevels = -1                 # tokens whose segment turns the rest upside down
//
// The checker names the level and the field of every fault it finds, so a level that cannot be
// won, or that names an obstacle the scenes do not have, never reaches a player.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

struct LevelDescription {
    std::string name;
    bool levelBuild = false;
    float velocity = 0;
    float acceleration = 0;
    float levelCreationDistance = 0;
    int numObstacles = 20;
    int numObstaclesIntro = 5;
    std::vector<int> specialObstaclesDescription;
    std::vector<int> invertedLevels;
    float gravity = 0;
    float jumpVelocity = 0;
    float victoryLerp = 0;
    std::vector<std::string> templates;
    std::vector<std::string> specialTemplates;
};

class LevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LevelSource {
    const char* name;
    const char* text;
};

// Every level file of the build, by name ("1-1", "Aventura", ...).
const std::vector<LevelSource>& embeddedLevels();

// Reads a level's text; a line that does not parse, an unknown or repeated field or a missing one
// throws LevelError naming the level, the field and the line.
LevelDescription parseLevel(std::string_view name, std::string_view text);

// Every fault of a parsed level, one message each; empty when the level is sound. `known` are the
// obstacle templates the scenes can build.
std::vector<std::string> checkLevel(const LevelDescription& level, const std::vector<std::string>& known);

// The embedded level of that name, parsed and checked; throws LevelError with every fault.
LevelDescription loadLevel(std::string_view name, const std::vector<std::string>& known);

}  // namespace vollary
