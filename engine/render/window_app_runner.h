#pragma once
// The windowed program: the same engine set-up as the headless runner, drawn in a window.
#include "engine/runtime/runner.h"

namespace vollary {

// Opens the window on the first scene (or --scene). With --screenshot and --frames it draws that
// many frames at a fixed step and writes the last one as PNG. --script, --dump and --autopilot
// work as in the headless runner. Returns 0, 1 on failure, 2 on bad input, 3 without a display.
int runWindowedGame(const RunnerOptions& options, const GameDefinition& game);

}  // namespace vollary
