#pragma once
// Plays a replay into an engine: the engine starts from the replay's start, and each frame gets
// the input, screen size and runner actions recorded for it and runs for its recorded time. HTTP
// replies come from the replay; nothing goes out.
//
//   Engine engine(replayEngineOptions(replay));          // its seed, screen, platform, settings
//   game.registerScenes(engine);
//   ReplayPlayer player(replay);
//   player.start(engine);
//   while (!player.finished()) player.step(engine);
#include <functional>
#include <string>

#include "engine/runtime/engine.h"
#include "engine/runtime/replay.h"

namespace vollary {

// The options of an engine that plays `replay`: its platform, screen and stored values (in memory,
// so nothing it does is kept), no files of its own.
Engine::Options replayEngineOptions(const Replay& replay);

class ReplayPlayer {
public:
    // The replay must outlive the player.
    explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}

    // Puts the engine where the recording began and opens (or asks for) its scene; `beforeOpen`
    // hears of a scene about to be opened before the first frame. False when the engine has no
    // such scene.
    bool start(Engine& engine, const std::function<void(const std::string& scene)>& beforeOpen = {});
    bool finished() const { return next_ >= replay_.frameTimes.size(); }
    // The index of the frame step() runs next.
    uint32_t frame() const { return next_; }
    uint32_t frames() const { return static_cast<uint32_t>(replay_.frameTimes.size()); }
    double nextFrameTime() const { return finished() ? 0 : replay_.frameTimes[next_]; }
    // Applies the next frame's events and runs it. Runner actions go to `onAction` (the headless
    // runner applies them as script events); without one they are skipped.
    void step(Engine& engine);
    std::function<void(Engine&, const std::string& json)> onAction;

private:
    const Replay& replay_;
    uint32_t next_ = 0;
    size_t nextEvent_ = 0;
};

}  // namespace vollary
