#pragma once
// Scripted input and actions for a headless run, parsed and checked before the run starts.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/field.h"

namespace vollary {

struct ScriptEvent {
    enum class Kind { Key, Mouse, Touch, Click, Text, Set, Settings, Dump };
    Kind kind = Kind::Dump;
    int frame = 0;
    size_t index = 0;  // position in the script, for messages
    // key / mouse / touch
    Key key = Key::Space;
    bool down = false;
    glm::vec2 at{0.f};
    int touchId = 0;
    TouchPhase phase = TouchPhase::Began;
    // click
    std::string caption;
    std::string controlKind;
    int nth = 0;
    // text
    std::string text;
    // set
    std::string object, component, field;
    Json value;
    std::optional<glm::vec3> position;
    // settings
    Json settings;
};

std::string_view eventKindName(ScriptEvent::Kind kind);

struct Script {
    std::vector<ScriptEvent> events;  // sorted by frame, array order kept within a frame
};

// Throws ScriptError with a message naming the frame, the event and what is wrong.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
Script parseScript(const std::string& jsonText);
Script loadScript(const std::string& path);

// "frame 3, event 2 (click): ..." for messages about one event.
std::string describeEvent(const ScriptEvent& e);

}  // namespace vollary
