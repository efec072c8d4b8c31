#pragma once
// A replay: everything a run of the game took in, so that the same engine plays it again to the
// same bird in every frame. What it starts from (the scene, the settings, the screen, the engine's
// carried state with the random generator), and for every frame its frame time and the input
// applied at its start, and every HTTP reply with the frame it reached the game in.
//
//   std::string bytes = packReplay(replay);                       // the file's bytes
//   Replay back;
//   std::string why;
//   if (!unpackReplay(bytes, "1.6", back, why)) refuse(why);       // one line, never a crash
//
// The file layout is documented in docs/replays.md. Readers refuse what they do not know: another
// format version, another game version, an event kind of a later format, anything past its caps.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/net/http_client.h"
#include "engine/runtime/engine.h"

namespace vollary {

constexpr uint32_t kReplayFormatVersion = 1;

// Caps on what a reader accepts; a file past any of them is refused before it costs much.
struct ReplayLimits {
    static constexpr size_t kFileBytes = 8u << 20;
    static constexpr size_t kBodyBytes = 32u << 20;
    static constexpr uint32_t kFrames = 1u << 22;  // over 8 hours at 144 frames a second
    static constexpr uint32_t kEvents = 1u << 22;
    static constexpr uint32_t kEventsPerFrame = 1024;
    static constexpr size_t kText = 64u << 10;      // one typed text, one runner action, one setting
    static constexpr size_t kHttpBody = 8u << 20;   // the HTTP client's own cap on a reply
    static constexpr uint32_t kHttpExchanges = 1u << 16;
    static constexpr uint32_t kSettings = 4096;
    static constexpr uint32_t kTouches = 64;
    static constexpr int kScreenSide = 16384;
    static constexpr double kFrameTime = 10;  // seconds, as the runner's --dt allows
};

// What a replayed frame applies before it runs. Input kinds keep the engine's own events; the
// rest are the platform's (a screen resize) and the runner's (a script's set or settings event).
struct ReplayEvent {
    enum class Kind : uint8_t {
        KeyDown = 1,
        KeyUp = 2,
        MouseDown = 3,
        MouseUp = 4,
        MouseMove = 5,
        Wheel = 6,
        Touch = 7,
        Text = 8,
        Focus = 9,
        Screen = 10,
        RunnerAction = 11,
        PadDown = 12,
        PadUp = 13,
        PadMove = 14,
    };
    uint32_t frame = 0;
    Kind kind = Kind::KeyDown;
    uint8_t code = 0;     // the key, the mouse button, the touch phase, focus gained (1) or lost, the
                          // controller button or axis
    int32_t id = 0;       // the touch id; the screen's width
    int32_t id2 = 0;      // the screen's height
    float x = 0, y = 0;   // the pointer or touch; the wheel's notches or a controller axis's position in x
    uint32_t text = 0;    // Text and RunnerAction: index into Replay::texts
};

struct StoredValue {
    std::string key;
    bool isText = false;
    int32_t number = 0;
    std::string text;
};

struct ReplayStart {
    std::string scene;
    // The scene was built by a load at the start of the first frame (a scene change during a
    // session) rather than opened before it (the first scene of a program).
    bool loadedInFirstFrame = false;
    std::string platform;  // as the runner names it
    int screenWidth = 1080, screenHeight = 1920;
    EngineCarry carry;
    std::vector<StoredValue> settings;  // every stored value when it began, keys sorted
};

// What the game says about the run a replay holds, so a reader can check it by playing it.
struct ReplayClaim {
    std::string mode;   // "arcade", "adventure", or empty for a plain recording
    uint32_t runStartFrame = 0;  // the frame the claimed run begins in (earlier tries come first)
    uint32_t endFrame = 0;       // the frame the run ended in (its game over or its victory)
    int32_t score = 0;           // tubes passed
    uint8_t outcome = 0;         // 0 none, 1 crashed, 2 level completed
};

struct Replay {
    std::string gameVersion;
    ReplayStart start;
    ReplayClaim claim;
    std::vector<double> frameTimes;  // one per frame, as handed to Engine::frame
    std::vector<ReplayEvent> events;  // by frame, in the order they applied
    std::vector<std::string> texts;
    std::vector<HttpExchange> http;  // in the order the replies reached the game
};

// The file's bytes: a short plain header, then the body packed by a general-purpose compressor.
std::string packReplay(const Replay& replay);
// False with one line saying what is wrong; `out` is then unspecified.
bool unpackReplay(std::string_view bytes, std::string_view gameVersion, Replay& out, std::string& error);
// Reads a file (refusing one past the cap before reading it) and unpacks it.
bool loadReplayFile(const std::string& path, std::string_view gameVersion, Replay& out, std::string& error);

// The body's own encoding, without the header and the compressor (for the benchmark and tests),
// and a file around a body as given (tests that hand-edit one).
std::string encodeReplayBody(const Replay& replay);
std::string packReplayBody(std::string_view body, std::string_view gameVersion,
                           uint32_t formatVersion = kReplayFormatVersion);

// Engine events and replay events, both ways; false for an engine event a replay does not keep.
ReplayEvent replayEventOf(const InputEvent& e, uint32_t frame, std::vector<std::string>& texts);
InputEvent inputEventOf(const ReplayEvent& e, const std::vector<std::string>& texts);
bool isInputEvent(ReplayEvent::Kind kind);

}  // namespace vollary
