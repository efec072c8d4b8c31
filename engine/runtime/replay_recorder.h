#pragma once
// Records what an engine takes in, frame by frame, as a replay. It always holds the current scene's
// recording (from the frame the scene was built in), which the game cuts its kept runs from, and
// with `wholeSession` also everything since it was attached (the runner's --record).
//
//   ReplayRecorder rec(engine, {"1.6", true});
//   rec.beginAt("StartMenu");            // the scene about to be opened before the first frame
//   engine.openScene("StartMenu");
//   ... frames ...
//   write(packReplay(rec.session()));
//
// It reads each frame's time and queued input at the very start of the frame (Engine::frameBegins),
// the screen size, and every HTTP reply as it reaches the game. A recording that reaches the frame
// cap stops growing and says so (full()).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/replay.h"

namespace vollary {

class Engine;

class ReplayRecorder {
public:
    struct Options {
        std::string gameVersion;
        bool wholeSession = false;
        uint32_t maxFrames = ReplayLimits::kFrames;
    };
    ReplayRecorder(Engine& engine, Options options);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // The scene the caller is about to open before the next frame (a load during a frame is seen
    // on its own).
    void beginAt(const std::string& scene);
    // A runner's set or settings event applied before the coming frame, as its JSON text.
    void noteRunnerAction(std::string json);

    // Since the current scene was built; `claim` says what run it holds. Frames of the current
    // scene so far: sceneFrames().
    Replay sinceSceneStart(const ReplayClaim& claim = {}) const;
    uint32_t sceneFrames() const;
    // Since the recorder was attached (wholeSession only; otherwise the current scene's).
    Replay session() const;
    // A recording hit the frame cap; it holds its first maxFrames frames only.
    bool full() const;

private:
    struct Recording {
        Replay replay;
        uint64_t firstFrame = 0;   // the engine's frame index of its frame 0
        int64_t firstSerial = 0;   // the HTTP client's serial of its first request
        int lastWidth = 0, lastHeight = 0;
        bool full = false;
        bool started = false;
    };
    void start(Recording& r, const std::string& scene, bool loadedInFirstFrame);
    void frameBegins(double dt);
    void append(Recording& r, double dt, const std::vector<std::string>& actions);
    void handedOver(const HttpRequest& req, HandOverPhase phase);

    Engine& engine_;
    Options options_;
    Recording scene_;
    std::optional<Recording> session_;
    std::vector<std::string> pendingActions_;
};

}  // namespace vollary
