// The runner's options and script events as parsed, before any run.
#include <gtest/gtest.h>

#include "engine/runtime/engine.h"
#include "engine/runtime/routines.h"
#include "engine/runtime/runner.h"
#include "engine/runtime/scenario.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

// The single flag must be enough for a successful parse, and the fields checked below then hold
// their defaults. The error text is streamed into the assertion, so a refused command line says
// why.
TEST(RunnerOptionsParsing, DefaultsOfTheContract) {
    RunnerOptions o;
    std::string error;
    ASSERT_TRUE(parseRunnerOptions({"--headless"}, o, error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "");  // the game's first scene
    EXPECT_EQ(o.frames, 600);
    EXPECT_DOUBLE_EQ(o.dt, 1.0 / 60.0);
    EXPECT_FALSE(o.seed);  // from the clock
    EXPECT_EQ(o.screenWidth, 1080);
    EXPECT_EQ(o.screenHeight, 1920);
    EXPECT_FALSE(o.platform);  // the real one
    // Data directory, URL and device id are checked for being unset, which is a state apart from
    // an empty text. Scene, script path and dump path use the empty string itself for "not given".
    EXPECT_FALSE(o.dataDir);
    EXPECT_FALSE(o.rankingUrl);
    EXPECT_FALSE(o.deviceId);
    EXPECT_EQ(o.scriptPath, "");
    EXPECT_EQ(o.dumpPath, "");
    EXPECT_FALSE(o.autopilot);
    EXPECT_EQ(o.httpFrames, 1);
    EXPECT_FALSE(o.quiet);
}

TEST(RunnerOptionsParsing, EveryOptionTakesItsValue) {
    RunnerOptions o;
    std::string error;
    // The values differ from the defaults (12 frames against 600, 5 HTTP frames against 1), so an
    // option that was accepted but not stored would fail below. --headless, --autopilot and
    // --quiet take no value: the word after them must be read as the next option.
    ASSERT_TRUE(parseRunnerOptions({"--headless",
                                    "--scene",
                                    "Zintaro",
                                    "--frames",
                                    "12",
                                    "--dt",
                                    "0.02",
                                    "--seed",
                                    "7",
                                    "--screen",
                                    "800x600",
                                    "--platform",
                                    "winstore-x64",
                                    "--data-dir",
                                    "/tmp/x",
                                    "--ranking-url",
                                    "http://127.0.0.1:9",
                                    "--device-id",
                                    "abc",
                                    "--script",
                                    "s.json",
                                    "--dump",
                                    "d.json",
                                    "--autopilot",
                                    "--http-frames",
                                    "5",
                                    "--quiet"},
                                   o, error))
        << error;
    EXPECT_EQ(o.scene, "Zintaro");
    EXPECT_EQ(o.frames, 12);
    EXPECT_DOUBLE_EQ(o.dt, 0.02);
    EXPECT_EQ(o.seed, 7u);
    // The text 800x600 is split at the x, width first, and both halves become numbers.
    EXPECT_EQ(o.screenWidth, 800);
    EXPECT_EQ(o.screenHeight, 600);
    EXPECT_EQ(o.platform, PlatformKind::WinStoreX64);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.rankingUrl, "http://127.0.0.1:9");
    EXPECT_EQ(o.deviceId, "abc");
    EXPECT_EQ(o.scriptPath, "s.json");
    EXPECT_EQ(o.dumpPath, "d.json");
    EXPECT_TRUE(o.autopilot);
    EXPECT_EQ(o.httpFrames, 5);
    EXPECT_TRUE(o.quiet);
}

TEST(ScriptParsing, EachEventWithItsFields) {
    // The frames run backwards in the text, from 4 down to 0, so the order expected below can only
    // come from sorting. The sort has to be stable: the three events of frame 0 must stay set,
    // set, settings, because a later one may build on an earlier one.
    const Script s = parseScript(R"([
      {"frame": 4, "dump": true},
      {"frame": 3, "key": "return", "action": "up"},
      {"frame": 3, "mouse": "down", "at": [540, 960]},
      {"frame": 3, "touch": "cancelled", "id": 2, "at": [1, 2]},
      {"frame": 1, "click": "Try again", "kind": "textfield", "nth": 2},
      {"frame": 1, "text": "Wren"},
      {"frame": 0, "set": {"object": "Bird/Wing", "component": "C", "field": "f", "value": "x"}},
      {"frame": 0, "set": {"object": "Bird", "position": [0, 10, 0]}},
      {"frame": 0, "settings": {"Tubes": 12, "nick": "Wren"}}])");
    // This must stop the test on a mismatch, since the checks below index up to events[8].
    ASSERT_EQ(s.events.size(), 9u);
    using K = ScriptEvent::Kind;
    // Sorted by frame; array order within a frame.
    const K kinds[] = {K::Set, K::Set, K::Settings, K::Click, K::Text, K::Key, K::Mouse, K::Touch, K::Dump};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(s.events[i].kind, kinds[i]) << i;
    EXPECT_EQ(s.events[0].detail().object, "Bird/Wing");
    EXPECT_EQ(s.events[0].detail().value, "x");
    EXPECT_EQ(s.events[1].detail().position, glm::vec3(0, 10, 0));
    EXPECT_EQ(s.events[2].detail().settings["Tubes"], 12);
    EXPECT_EQ(s.events[3].detail().caption, "Try again");
    EXPECT_EQ(s.events[3].detail().controlKind, "textfield");
    EXPECT_EQ(s.events[3].nth, 2);
    EXPECT_EQ(s.events[4].detail().text, "Wren");
    EXPECT_EQ(s.events[5].key, Key::Return);
    // The action "up" is stored as down being false; there is no separate field for a release.
    EXPECT_FALSE(s.events[5].down);
    EXPECT_EQ(s.events[6].at, glm::vec2(540, 960));
    EXPECT_EQ(s.events[7].phase, TouchPhase::Cancelled);
    EXPECT_EQ(s.events[7].touchId, 2);
    // The event number is the zero-based place in the script's own array, not in the sorted list.
    // The click is the fifth entry of the text, hence event 4, although sorting puts it at
    // events[3]. An author can so find the entry in the file.
    EXPECT_EQ(describeEvent(s.events[3]), "frame 1, event 4 (click)");
}

// Events of a long script stay small: key, pointer and dump events hold no texts at all.
TEST(ScriptParsing, EventsAreCompactAndReadAsAStream) {
    // An upper bound, not an exact size: a new field may be added as long as the event stays
    // within 48 bytes.
    EXPECT_LE(sizeof(ScriptEvent), 48u);
    std::string text = "[";
    // Two events share each frame, a press for even k and a release for odd k. So k = 19998 and k
    // = 19999 both fall in frame 9999, as "down" and then "up".
    for (int k = 0; k < 20000; ++k)
        text += std::string(k ? "," : "") + R"({"frame": )" + std::to_string(k / 2) +
                R"(, "key": "space", "action": ")" + (k % 2 ? "up" : "down") + "\"}";
    text += "]";
    const Script s = parseScript(text);
    ASSERT_EQ(s.events.size(), 20000u);
    for (const ScriptEvent& e : s.events) EXPECT_EQ(e.more, nullptr);
    EXPECT_EQ(s.events[19999].frame, 9999);
    // The last two events have the same frame, so this holds only if the order within a frame
    // survives in a long script too.
    EXPECT_FALSE(s.events[19999].down);
    // Errors still name the event, also late in the stream, and a broken text after good events.
    try {
        // The first event is good and the second names an unknown key. The message must give the
        // frame, the zero-based index 1 and the kind, so these have to be known by the time the
        // key is looked up.
        parseScript(R"([{"frame": 0, "dump": true}, {"frame": 1, "key": "nope", "action": "down"}])");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "frame 1, event 1 (key): unknown key \"nope\"");
    }
    // The text breaks off after a complete event. The caller must get a ScriptError, neither the
    // one good event nor another type of exception.
    EXPECT_THROW(parseScript(R"([{"frame": 0, "dump": true}, {"frame": 1,)"), ScriptError);
    // These three are valid JSON with the wrong outermost type, so the parser itself has no
    // complaint and the array check has to refuse them.
    for (const char* notAnArray : {R"({"frame": 1})", "5", "\"text\""}) {
        try {
            parseScript(notAnArray);
            FAIL() << notAnArray;
        } catch (const ScriptError& e) {
            EXPECT_STREQ(e.what(), "script must be a JSON array of events") << notAnArray;
        }
    }
    // An empty array is a valid script with nothing to do, not an error.
    EXPECT_TRUE(parseScript("[]").events.empty());
}

TEST(ScriptParsing, EveryKeyNameOfTheContract) {
    std::vector<std::string> names{"space", "escape", "up", "down", "left", "right", "return", "backspace", "tab"};
    // The count-and-character constructor makes a one-letter string. With the nine named keys, 26
    // letters and 10 digits, 45 names are tried.
    for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (const auto& n : names)
        EXPECT_NO_THROW(parseScript(R"([{"frame": 0, "key": ")" + n + R"(", "action": "down"}])")) << n;
    for (const char* phase : {"began", "moved", "stationary", "ended", "cancelled"})
        EXPECT_NO_THROW(
            parseScript(std::string(R"([{"frame": 0, "touch": ")") + phase + R"(", "id": 1, "at": [0, 0]}])"))
            << phase;
}

// Starting a routine from inside a running one must neither run it in the same poll nor lose it.
TEST(RoutinesPolling, StartedWhilePollingRunFromTheNextPoll) {
    Routines r;
    int inner = 0;
    // Returning true ends a routine: the outer one is gone after the first poll and the inner one
    // after the second.
    r.start([&] {
        r.start([&] {
            ++inner;
            return true;
        });
        return true;
    });
    r.poll();
    EXPECT_EQ(inner, 0);
    // The one still counted is the inner routine, which is waiting for its first turn.
    EXPECT_EQ(r.running(), 1u);
    r.poll();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(r.running(), 0u);
}

TEST(ScenarioSessionSnapshots, TakenOnlyWhenADumpIsWritten) {
    // A dump event and the last frame each take one; without a dump file neither is built.
    for (bool dumping : {true, false}) {
        Engine engine(test::quietOptions());
        ScenarioSession session(parseScript(R"([{"frame": 0, "dump": true}])"), dumping);
        // Each turn keeps the order the session needs: beforeFrame, the engine's frame,
        // afterFrame. The flag is true only for f == 2, which marks the last frame.
        for (int f = 0; f < 3; ++f) {
            session.beforeFrame(engine, f);
            engine.frame(1.0 / 60.0);
            session.afterFrame(engine, f == 2);
        }
        // With dumping on, frame 0 gives one snapshot for the event and frame 2 one for the end,
        // so 2. With it off the same script and frames give 0.
        EXPECT_EQ(session.snapshotCount(), dumping ? 2u : 0u);
    }
}
