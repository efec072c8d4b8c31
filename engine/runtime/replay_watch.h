#pragma once
// A replay watched in place of the game: when the game asks (Platform::watchReplay), the program
// plays the replay in an engine of its own, made from the replay alone, and shows that one until
// Escape or the replay's end; the game's own engine stands still meanwhile. Nothing the replay does
// reaches the game: its stored values, kept files and HTTP client are its own, in memory, and no
// request leaves it.
//
//   ReplayWatch watch(game, /*paced=*/true);
//   watch.attach(live);
//   each frame:  Engine* shown = watch.play(live, wallSeconds) ? watch.engine() : (live.frame(dt), &live);
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/runtime/replay.h"
#include "engine/runtime/replay_player.h"
#include "engine/runtime/runner.h"

namespace vollary {

class ReplayWatch {
public:
    // `paced`: frames follow the wall clock (a window); else one replayed frame per call.
    ReplayWatch(const GameDefinition& game, bool paced);
    ~ReplayWatch();

    // The game's engine asks through its platform from now on.
    void attach(Engine& live);
    // Plays a replay right away (`vollary --replay FILE` in a window); false with a reason.
    bool start(const std::string& bytes, std::string& error);

    // One frame of the program: while a replay is shown, plays it (as much of it as `wallSeconds`
    // covers when paced) and returns true; the live engine is then not stepped. Escape in the live
    // input ends it, as does its end (after a short hold when paced).
    bool play(Engine& live, double wallSeconds);
    bool active() const { return engine_ != nullptr; }
    Engine* engine() { return engine_.get(); }
    // Frames of the current replay played so far, and whether it has run to its end.
    uint32_t framesPlayed() const { return player_ ? player_->frame() : 0; }

    // Hears of a replay engine about to go (a window drops what it drew it with).
    std::function<void(Engine&)> beforeEngineGoes;
    // Hears of a replay engine that was just made (a window opens its sound).
    std::function<void(Engine&)> engineMade;

private:
    void stop();

    GameDefinition game_;
    bool paced_;
    std::string deviceId_;  // the watching game's
    std::unique_ptr<Replay> replay_;
    std::unique_ptr<Engine> engine_;
    std::optional<ReplayPlayer> player_;
    double ahead_ = 0;  // wall time not yet played
    double held_ = 0;   // wall time shown after the last frame
};

}  // namespace vollary
