/*
 * Turns the JSON text of a scenario script into a list of checked events ordered by frame. Text
 * and file input both go through one streaming parse, which hands each element of the top-level
 * array to the event parser as soon as it closes. That parser finds the one key naming the event's
 * kind, then lets the kind's reader fill in the fields. A reader that meets a mistake throws
 * ScriptError with the event's place, so a caller gets a whole script or none. Rarely used fields
 * sit in a separately allocated detail.
 */
#include "engine/runtime/scenario.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/platform/utf8_text.h"

namespace vollary {

// These words are also the JSON keys in kEventKinds, so a new kind needs an entry in both places.
// The result views a string literal and stays valid for the whole run.
std::string_view eventKindName(ScriptEvent::Kind k) {
    switch (k) {
        case ScriptEvent::Kind::Key:
            return "key";
        case ScriptEvent::Kind::Mouse:
            return "mouse";
        case ScriptEvent::Kind::Touch:
            return "touch";
        case ScriptEvent::Kind::Click:
            return "click";
        case ScriptEvent::Kind::Text:
            return "text";
        case ScriptEvent::Kind::Set:
            return "set";
        case ScriptEvent::Kind::Settings:
            return "settings";
        case ScriptEvent::Kind::Dump:
            return "dump";
        case ScriptEvent::Kind::Focus:
            return "focus";
        case ScriptEvent::Kind::Pad:
            return "pad";
        case ScriptEvent::Kind::PadAxis:
            return "padAxis";
    }
    return "?";
}

// Reading an event without a detail yields one shared empty object, so nothing is allocated.
const ScriptEventDetail& ScriptEvent::detail() const {
    static const ScriptEventDetail none;
    return more ? *more : none;
}

// Creates the detail on first use. Overloads go by constness, so even a plain read through a
// non-const event allocates one.
ScriptEventDetail& ScriptEvent::detail() {
    if (!more) more = std::make_unique<ScriptEventDetail>();
    return *more;
}

// Gives the same form parseEvent builds for its errors, such as "frame 12, event 3 (key)". The
// event number is the place in the file counted from 0, not the place after sorting by frame.
std::string describeEvent(const ScriptEvent& e) {
    return "frame " + std::to_string(e.frame) + ", event " + std::to_string(e.index) + " (" +
           std::string(eventKindName(e.kind)) + ")";
}

namespace {

// Being noreturn, it lets the readers use an optional or iterator right after a failed check
// without a further branch.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw ScriptError(where + ": " + what); }

// Whole and fractional numbers both pass and are narrowed to float. The range is not checked, so a
// point may be negative or lie off the screen.
glm::vec2 readAt(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        fail(where, "\"at\" must be [x, y] in pixels");
    return {j[0].get<float>(), j[1].get<float>()};
}

// An optional key may be missing, which gives an empty string, but if present it must still be a
// text. An empty text passes even for a required key; a caller that minds has to test for it, as
// readSet does for "object".
std::string readString(const Json& obj, const char* key, const std::string& where, bool required = true) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(where, std::string("missing \"") + key + "\"");
        return {};
    }
    if (!it->is_string()) fail(where, std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

// One reader per kind of event; each fills the event's own fields from its JSON object and fails
// with the event's place and what is wrong.
void readKey(const Json& j, const std::string& where, ScriptEvent& e) {
    const std::string name = readString(j, "key", where);
    auto k = keyFromName(name);
    if (!k) fail(where, "unknown key " + quotedText(name));
    e.key = *k;
    const std::string action = readString(j, "action", where);
    if (action != "down" && action != "up")
        fail(where, "\"action\" must be \"down\" or \"up\", not " + quotedText(action));
    e.down = action == "down";
}

void readMouse(const Json& j, const std::string& where, ScriptEvent& e) {
    const std::string action = readString(j, "mouse", where);
    if (action != "down" && action != "up")
        fail(where, "\"mouse\" must be \"down\" or \"up\", not " + quotedText(action));
    e.down = action == "down";
    // Tested first because operator[] on a const Json needs the key to exist.
    if (!j.contains("at")) fail(where, "missing \"at\"");
    e.at = readAt(j["at"], where);
}

void readTouch(const Json& j, const std::string& where, ScriptEvent& e) {
    const std::string phase = readString(j, "touch", where);
    auto p = touchPhaseFromName(phase);
    if (!p) fail(where, "unknown touch phase " + quotedText(phase));
    e.phase = *p;
    auto id = j.find("id");
    // Negative ids are allowed. A number written with a fraction, such as 2.0, is not an integer
    // to the JSON library and is refused.
    if (id == j.end() || !id->is_number_integer() || id->get<long long>() < std::numeric_limits<int>::min() ||
        id->get<long long>() > std::numeric_limits<int>::max())
        fail(where, "\"id\" must be a whole number");
    e.touchId = id->get<int>();
    if (!j.contains("at")) fail(where, "missing \"at\"");
    e.at = readAt(j["at"], where);
}

// Only the caption is required. Without "nth" the event keeps the default it was constructed with.
void readClick(const Json& j, const std::string& where, ScriptEvent& e) {
    e.detail().caption = readString(j, "click", where);
    e.detail().controlKind = readString(j, "kind", where, false);
    if (auto n = j.find("nth"); n != j.end()) {
        // Compared as long long before narrowing, so 3000000000 is refused instead of wrapping
        // into some other int.
        if (!n->is_number_integer() || n->get<long long>() < 0 || n->get<long long>() > std::numeric_limits<int>::max())
            fail(where, "\"nth\" must be a whole number from 0");
        e.nth = n->get<int>();
    }
}

void readText(const Json& j, const std::string& where, ScriptEvent& e) { e.detail().text = readString(j, "text", where); }

void readSet(const Json& j, const std::string& where, ScriptEvent& e) {
    // The key is known to exist: parseEvent chose this reader because of it.
    const Json& s = j["set"];
    if (!s.is_object()) fail(where, "\"set\" must be an object");
    ScriptEventDetail& d = e.detail();
    d.object = readString(s, "object", where);
    if (d.object.empty()) fail(where, "\"object\" must not be empty");
    // "position" takes precedence: once it is read the method returns, and any component, field or
    // value beside it is ignored.
    if (s.contains("position")) {
        const Json& p = s["position"];
        if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
            fail(where, "\"position\" must be [x, y, z]");
        d.position = glm::vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
        return;
    }
    d.component = readString(s, "component", where);
    d.field = readString(s, "field", where);
    if (!s.contains("value")) fail(where, "missing \"value\"");
    d.value = s["value"];
    // An array sets a vector or a list field; the field checks its shape when it applies.
    if (!d.value.is_boolean() && !d.value.is_number() && !d.value.is_string() && !d.value.is_array())
        fail(where, "\"value\" must be a bool, a number, a text or an array");
}

// The object is copied into the event first and checked there. Bools, nulls, nested values and
// fractions such as 7.0 are refused, while an empty object passes.
void readSettings(const Json& j, const std::string& where, ScriptEvent& e) {
    Json& settings = e.detail().settings;
    settings = j["settings"];
    if (!settings.is_object()) fail(where, "\"settings\" must be an object of keys and values");
    for (auto& [k, v] : settings.items()) {
        if (v.is_string()) continue;
        if (v.is_number_integer() && v.get<long long>() >= std::numeric_limits<int32_t>::min() &&
            v.get<long long>() <= std::numeric_limits<int32_t>::max())
            continue;
        fail(where, "setting " + quotedText(k) + " must be a 32-bit whole number or a text");
    }
}

void readDump(const Json& j, const std::string& where, ScriptEvent& e) {
    if (!j["dump"].is_boolean()) fail(where, "\"dump\" must be true or false");
    // The event stays in the script, so nth is its only mark of being switched off. Nothing else
    // read here gives -1, as readClick refuses negative values.
    if (!j["dump"].get<bool>()) e.nth = -1;  // a disabled dump
}

// Borrows the down flag: true means focus gained, false lost.
void readFocus(const Json& j, const std::string& where, ScriptEvent& e) {
    const std::string state = readString(j, "focus", where);
    if (state != "lost" && state != "gained")
        fail(where, "\"focus\" must be \"lost\" or \"gained\", not " + quotedText(state));
    e.down = state == "gained";
}

// Stores the button's number in touchId. The test relies on the order of PadButton: a name that
// maps to StickUp or anything after it is refused as unknown, so a button added behind StickUp
// could not be scripted.
void readPad(const Json& j, const std::string& where, ScriptEvent& e) {
    const std::string name = readString(j, "pad", where);
    auto b = padButtonFromName(name);
    if (!b || static_cast<int>(*b) >= static_cast<int>(PadButton::StickUp))
        fail(where, "unknown controller button " + quotedText(name));
    e.touchId = static_cast<int>(*b);
    const std::string action = readString(j, "action", where);
    if (action != "down" && action != "up")
        fail(where, "\"action\" must be \"down\" or \"up\", not " + quotedText(action));
    e.down = action == "down";
}

// Borrows two fields: touchId holds the axis number and at.x the value, with -1 and 1 both
// allowed.
void readPadAxis(const Json& j, const std::string& where, ScriptEvent& e) {
    const std::string name = readString(j, "padAxis", where);
    auto a = padAxisFromName(name);
    if (!a) fail(where, "unknown controller axis " + quotedText(name));
    e.touchId = static_cast<int>(*a);
    auto v = j.find("value");
    if (v == j.end() || !v->is_number() || v->get<double>() < -1 || v->get<double>() > 1)
        fail(where, "\"value\" must be a number from -1 to 1");
    e.at.x = v->get<float>();
}

using EventReader = void (*)(const Json&, const std::string&, ScriptEvent&);
// The name is both the JSON key that selects the kind and the word shown in errors.
struct EventKindEntry {
    const char* name;
    ScriptEvent::Kind kind;
    EventReader read;
};
// In the order of ScriptEvent::Kind.
constexpr EventKindEntry kEventKinds[] = {
    {"key", ScriptEvent::Kind::Key, readKey},         {"mouse", ScriptEvent::Kind::Mouse, readMouse},
    {"touch", ScriptEvent::Kind::Touch, readTouch},   {"click", ScriptEvent::Kind::Click, readClick},
    {"text", ScriptEvent::Kind::Text, readText},      {"set", ScriptEvent::Kind::Set, readSet},
    {"settings", ScriptEvent::Kind::Settings, readSettings}, {"dump", ScriptEvent::Kind::Dump, readDump},
    {"focus", ScriptEvent::Kind::Focus, readFocus},   {"pad", ScriptEvent::Kind::Pad, readPad},
    {"padAxis", ScriptEvent::Kind::PadAxis, readPadAxis},
};

// The place in error messages grows as more is known: "event 3", then "frame 12, event 3", then
// "frame 12, event 3 (key)". Keys that neither name a kind nor are read by the chosen reader are
// ignored without an error.
ScriptEvent parseEvent(const Json& j, size_t index) {
    ScriptEvent e;
    if (index > std::numeric_limits<uint32_t>::max())
        fail("event " + std::to_string(index), "a script holds at most 4294967295 events");
    e.index = static_cast<uint32_t>(index);
    std::string where = "event " + std::to_string(index);
    if (!j.is_object()) fail(where, "each event must be a JSON object");
    auto f = j.find("frame");
    if (f == j.end()) fail(where, "missing \"frame\"");
    if (!f->is_number_integer() || f->get<long long>() < 0 || f->get<long long>() > std::numeric_limits<int>::max())
        fail(where, "\"frame\" must be a whole number from 0");
    e.frame = static_cast<int>(f->get<long long>());

    // The whole table is searched even after a match, so an object with both "key" and "text" is
    // refused rather than read as whichever comes first.
    const EventKindEntry* found = nullptr;
    for (const EventKindEntry& k : kEventKinds)
        if (j.contains(k.name)) {
            if (found)
                fail("frame " + std::to_string(e.frame) + ", " + where,
                     std::string("has both \"") + found->name + "\" and \"" + k.name + "\"");
            found = &k;
        }
    where = "frame " + std::to_string(e.frame) + ", " + where;
    // Lists the keys other than "frame" so a misspelt kind shows up in the message. An object
    // holding just a frame gives the bare "unknown event".
    if (!found) {
        std::string names;
        for (auto& [k, v] : j.items())
            if (k != "frame") names += (names.empty() ? "" : ", ") + k;
        fail(where, "unknown event" + (names.empty() ? std::string() : " " + quotedText(names)));
    }
    e.kind = found->kind;
    where += " (" + std::string(found->name) + ")";
    // Called last, when the place is complete and the kind is set.
    found->read(j, where, e);
    // A set or settings event changes the run, so a recording keeps its text to apply it again.
    if (e.kind == ScriptEvent::Kind::Set || e.kind == ScriptEvent::Kind::Settings) e.detail().source = j.dump();
    return e;
}

}  // namespace

namespace {

// Takes each event of the top-level array as soon as it is complete and drops its JSON.
template <class Input>
Script parseStream(Input&& input) {
    Script s;
    size_t index = 0;
    bool notAnArray = false;
    const auto onEvent = [&](int depth, Json::parse_event_t what, Json& parsed) {
        using E = Json::parse_event_t;
        // Depth 0 is the top-level value itself, depth 1 an element of the array.
        if (depth == 0) {
            // Said once the whole text is known to be JSON; a syntax error comes first.
            if (what == E::object_start || what == E::value) notAnArray = true;
            return !notAnArray;
        }
        // Plain values and nested arrays are caught too, so that [1] reaches parseEvent and is
        // refused there as not being an object.
        if (depth == 1 && (what == E::object_end || what == E::array_end || what == E::value)) {
            // The index counts elements in file order. A bad event throws from here and ends the
            // parse before the rest of the text is read.
            s.events.push_back(parseEvent(parsed, index++));
            return false;
        }
        // Everything inside an unfinished event is kept, since parseEvent needs the complete
        // object.
        return true;
    };
    try {
        // What is left is the empty array: every event was taken out as it went by.
        const Json rest = Json::parse(std::forward<Input>(input), onEvent);
        (void)rest;
    } catch (const Json::exception& ex) {
        throw ScriptError("script is not valid JSON: " + oneLineText(ex.what()));
    }
    if (notAnArray) throw ScriptError("script must be a JSON array of events");
    const auto byFrame = [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; };
    // The stable sort keeps events of one frame in file order, so a down written before its up
    // stays before it. Frames 5, 2, 5 come out as events 1, 0, 2.
    if (!std::is_sorted(s.events.begin(), s.events.end(), byFrame))
        std::stable_sort(s.events.begin(), s.events.end(), byFrame);
    return s;
}

}  // namespace

// An empty array gives a script without events; an empty text is a JSON error.
Script parseScript(const std::string& text) { return parseStream(text); }

// Reads one event object on its own, such as the text parseEvent keeps in source, which includes
// the required "frame". Its index is 0, so errors say "event 0" wherever it once stood.
ScriptEvent parseScriptEvent(const std::string& jsonText) {
    Json j;
    try {
        j = Json::parse(jsonText);
    } catch (const Json::exception& ex) {
        throw ScriptError("a recorded script event is not valid JSON: " + oneLineText(ex.what()));
    }
    return parseEvent(j, 0);
}

// The parser reads straight from the stream, so the file's text is not first loaded into a string.
Script loadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError("cannot read script file " + quotedText(path));
    return parseStream(in);
}

}  // namespace vollary
