#pragma once
// Scripted input and actions for a headless run, parsed and checked before the run starts.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/field.h"

namespace vollary {

// The texts and values of the events that carry them (click, text, set, settings), kept apart so
// that the many key, pointer and dump events of a long script stay a few dozen bytes each.
struct ScriptEventDetail {
    // click
    std::string caption;
    std::string controlKind;
    // text
    std::string text;
    // set
    std::string object, component, field;
    Json value;
    std::optional<glm::vec3> position;
    // settings
    Json settings;
    // set and settings: the event's JSON text, which a recording keeps
    std::string source;
};

struct ScriptEvent {
    enum class Kind : uint8_t { Key, Mouse, Touch, Click, Text, Set, Settings, Dump, Focus, Pad, PadAxis };
    Kind kind = Kind::Dump;
    bool down = false;  // key / mouse / pad; focus: gained
    TouchPhase phase = TouchPhase::Began;
    Key key = Key::Space;
    int frame = 0;
    uint32_t index = 0;  // position in the script, for messages
    int touchId = 0;  // also the controller button of a pad event and the axis of a padAxis event
    int nth = 0;        // click: which of several matches; dump: -1 for a disabled one
    glm::vec2 at{0.f};  // mouse / touch; padAxis: the value in x
    std::unique_ptr<ScriptEventDetail> more;

    // The event's texts; empty ones for an event without any.
    const ScriptEventDetail& detail() const;
    ScriptEventDetail& detail();
};

std::string_view eventKindName(ScriptEvent::Kind kind);

struct Script {
    std::vector<ScriptEvent> events;  // sorted by frame, array order kept within a frame
};

// Throws ScriptError with a message naming the frame, the event and what is wrong.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Events are read one at a time as the text streams by, so a long script never sits in memory
// as a whole JSON tree.
Script parseScript(const std::string& jsonText);
Script loadScript(const std::string& path);
// One event from its JSON text (a replay's recorded set or settings event).
ScriptEvent parseScriptEvent(const std::string& jsonText);

// "frame 3, event 2 (click): ..." for messages about one event.
std::string describeEvent(const ScriptEvent& e);

}  // namespace vollary
