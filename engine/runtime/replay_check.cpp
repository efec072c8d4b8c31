/*
 * Plays a replay through an engine made for it and notes where the claimed run ended and with what
 * score. The overload taking bytes unpacks them and hands the result to the other, which steps a
 * ReplayPlayer and samples the game's run state after each frame.
 */
#include "engine/runtime/replay_check.h"

#include "engine/runtime/replay_player.h"

namespace vollary {

ReplayCheck checkReplay(std::string_view bytes, const GameDefinition& game, const ReplayCheckOptions& options) {
    Replay replay;
    ReplayCheck c;
    if (!unpackReplay(bytes, game.version, replay, c.error)) return c;
    return checkReplay(replay, game, options);
}

ReplayCheck checkReplay(const Replay& replay, const GameDefinition& game, const ReplayCheckOptions& options) {
    ReplayCheck c;
    c.claim = replay.claim;
    c.frames = static_cast<uint32_t>(replay.frameTimes.size());
    try {
        auto engine = makeReplayEngine(replay, game, false);
        ReplayPlayer player(replay);
        player.onAction = [&c](Engine& e, const std::string& json) {
            ++c.runnerActions;
            applyRecordedAction(e, json);
        };
        if (!player.start(*engine)) {
            c.error = "it names a scene the game does not have";
            return c;
        }
        c.readable = true;
        // Zero means no cap, and a cap above the replay's length has no effect: of 250 frames, 100
        // plays 100 and 400 plays 250.
        const uint32_t last = options.maxFrames ? std::min(options.maxFrames, c.frames) : c.frames;
        while (player.frame() < last) {
            // Taken before the step, which moves the player on to the next frame.
            const uint32_t f = player.frame();
            player.step(*engine);
            ++c.framesPlayed;
            const RunState s = game.runState ? game.runState(*engine) : RunState{};
            // Only the first end counts, and ends before the claimed run are passed over: with a
            // start at 300, a game over in frame 120 is ignored and one in 480 is kept.
            if (!c.endFrame && f >= replay.claim.runStartFrame && s.present && s.ended) {
                c.endFrame = f;
                c.score = s.score;
            }
            if (options.everyFrame) options.everyFrame(f, s);
        }
    } catch (const std::exception& e) {
        // A recorded set event the game no longer has, say: the replay cannot be played through.
        c.readable = false;
        c.error = std::string("it cannot be played: ") + e.what();
    }
    return c;
}

}  // namespace vollary
