#pragma once
// Plays a replay headlessly, in-process, from its bytes, and says what it reproduced: the frame the
// claimed run ended in and its score. A ranking server can call it to check a claimed score; tests
// call it to compare a replay with the run it came from, frame by frame.
//
//   ReplayCheck c = checkReplay(bytes, vollaryGame());
//   if (!c.readable) refuse(c.error);                 // one line: truncated, corrupted, ...
//   else if (!c.claimHolds()) refuse("does not reproduce");
//
// Malformed input is refused without a crash or a hang: the reader caps every size and count, and
// no more frames are played than the replay holds (or `maxFrames`).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/replay.h"
#include "engine/runtime/runner.h"

namespace vollary {

struct ReplayCheckOptions {
    // Frames played at most; 0 for all of the replay's.
    uint32_t maxFrames = 0;
    // After every frame: its index in the replay and the run's state then.
    std::function<void(uint32_t frame, const RunState& state)> everyFrame;
};

struct ReplayCheck {
    bool readable = false;
    std::string error;  // why it is not
    ReplayClaim claim;
    uint32_t frames = 0;        // in the replay
    uint32_t framesPlayed = 0;
    uint32_t runnerActions = 0;  // set or settings events of a script: not a player's input
    // The first frame from the claimed run's start in which the run had ended, and its score then.
    std::optional<uint32_t> endFrame;
    int score = 0;
    // The replay reproduces what it claims: the run ends in the claimed frame with the claimed score.
    bool claimHolds() const { return readable && endFrame && *endFrame == claim.endFrame && score == claim.score; }
};

ReplayCheck checkReplay(std::string_view bytes, const GameDefinition& game, const ReplayCheckOptions& options = {});
// The same for a replay already read.
ReplayCheck checkReplay(const Replay& replay, const GameDefinition& game, const ReplayCheckOptions& options = {});

}  // namespace vollary
