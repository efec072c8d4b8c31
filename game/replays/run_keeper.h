#pragma once
// The runs the game keeps as replays, in the data dir beside the stored settings: the best arcade
// run (most tubes), the last run of each adventure level that reached the bird house, and the last
// few runs of any kind. A run is cut from the recording of its scene when it ends; the recording
// holds the scene's earlier tries too, and the replay says in which frame the kept run begins.
// Nothing is kept where nothing records (a headless run without --record, a replay being watched).
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/replay.h"

namespace vollary {

class Engine;

namespace replays {

constexpr const char* kBestArcade = "best-arcade.vrp";
constexpr int kRecentRuns = 20;
// "level-1-3.vrp"
std::string levelFile(std::string_view level);

// The frame of the scene's recording the engine is in now (0 without a recording).
uint32_t currentFrame(Engine& engine);

// The run that just ended, from `claim.runStartFrame` to this frame: kept among the recent ones,
// as the best arcade run when it beats the kept one, as its level's when it completed the level.
// A failure to write is logged; the previous files stay.
void keepRun(Engine& engine, ReplayClaim claim);

// The kept best arcade run's file, when there is one the game can read; its claim in `claim`.
std::optional<std::string> bestArcadeRun(Engine& engine, ReplayClaim* claim = nullptr);
// The kept best arcade run's file as it is, readable or not.
std::optional<std::string> bestArcadeRunFile(Engine& engine);

}  // namespace replays
}  // namespace vollary
