/*
 * Turns command-line options into an engine and drives it without a window, frame by frame, from a
 * script or a replay. runHeadless() checks script, replay and scene before it makes anything, then
 * lets a DataDirGuard note the data folder, builds the engine and loops: the session feeds input,
 * one engine is stepped, the session observes the result. Dump and replay are written once the
 * loop is over. Exit status 2 means bad input and puts the data folder back as it was; 1 means an
 * internal failure or an output that could not be written. The guard has to exist before the
 * engine, because making the engine opens the stored settings and may create the device identity.
 */
#include "engine/runtime/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/audio/audio_system.h"
#include "engine/gui/gui.h"
#include "engine/net/http_client.h"
#include "engine/net/url_encoding.h"
#include "engine/overlay/overlay_dump.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/utf8_text.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/replay.h"
#include "engine/runtime/replay_player.h"
#include "engine/runtime/replay_recorder.h"
#include "engine/runtime/replay_watch.h"
#include "engine/runtime/scenario.h"
#include "engine/settings/kept_files.h"
#include "engine/settings/stored_settings.h"

namespace fs = std::filesystem;

namespace vollary {

// Kept by hand beside parseRunnerOptions(): an option added there shows up in the help only when
// it is added here as well.
std::string runnerUsage() {
    return "usage: vollary [--headless] [--scene NAME] [--frames N] [--dt SECONDS] [--seed N] [--screen WxH]\n"
           "               [--platform NAME] [--data-dir DIR] [--ranking-url URL] [--device-id ID]\n"
           "               [--script FILE] [--dump FILE] [--autopilot] [--http-frames N] [--quiet] [--verbose]\n"
           "               [--record FILE] [--replay FILE] [--fullscreen] [--screenshot FILE]\n"
           "  --headless         run without a window or sound, frame by frame at a fixed step\n"
           "  --scene NAME       the scene opened first (default StartMenu)\n"
           "  --frames N         frames to run, then exit (headless default 600; a window runs until closed)\n"
           "  --dt SECONDS       frame time of every headless frame (default 1/60)\n"
           "  --seed N           seed of every random draw; the same seed, script and options give the same run\n"
           "  --screen WxH       screen size in pixels (headless default 1080x1920, window 1280x720)\n"
           "  --platform NAME    the platform the game believes it runs on (android, ios, linux, webgl, windows, ...)\n"
           "  --data-dir DIR     settings, device identity and log (default $XDG_DATA_HOME/vollary or "
           "~/.local/share/vollary)\n"
           "  --ranking-url URL  base address of the ranking server (http:// or https://)\n"
           "  --device-id ID     the device identifier (default: the stored one)\n"
           "  --script FILE      input and actions to feed, as JSON (see the scenario runner's documentation)\n"
           "  --dump FILE        write what the run observed as JSON\n"
           "  --autopilot        the built-in pilot flies the bird\n"
           "  --record FILE      write the run's replay (seed, settings, frame times, inputs) to FILE\n"
           "  --trace FILE       write one line per frame: the frame, the scene and the run's state (position, speed,\n"
           "                     turn, score, ended), exact to the last bit\n"
           "  --replay FILE      play a replay: its seed, settings, frame times and inputs replace --seed, --dt and a\n"
           "                     script's input (a script may still dump)\n"
           "  --http-frames N    headless: a request started in frame F is handed to the game at frame F + N (default "
           "1)\n"
           "  --quiet            no log lines on standard error, not even errors\n"
           "  --verbose          in a window, the debug log goes to standard error too and the touch readout shows\n"
           "  --fullscreen       open the window full screen\n"
           "  --screenshot FILE  draw the frames at a fixed step and save the last one as PNG, then exit\n"
           "  --help, -h         this text\n";
}

namespace {

// Texts from the command line or a script, quoted so an error stays one line whatever they hold.
std::string q(std::string_view text) { return quotedText(text, '\''); }

// std::stoll throws on text without a leading number and on overflow, and both end as false. It
// also stops quietly at the first foreign character, so the position is compared with the length:
// "12x" stops at 2 of 3 and is refused. The range check comes last, so `out` may have been written
// even when the result is false.
bool parseWholeNumber(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    size_t pos = 0;
    try {
        out = std::stoll(s, &pos, 10);
    } catch (...) {
        return false;
    }
    return pos == s.size() && out >= lo && out <= hi;
}

}  // namespace

// Reads the arguments from left to right, so a repeated option keeps its last value. On false, `o`
// may already hold the options read before the bad one; the caller should use only `error`.
bool parseRunnerOptions(const std::vector<std::string>& args, RunnerOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, even one starting with dashes, and moves
        // `i` past it so the loop does not read it as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--autopilot") o.autopilot = true;
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--scene") {
            if (!value(o.scene)) return false;
            if (o.scene.empty()) {
                error = "--scene needs a scene name";
                return false;
            }
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!parseWholeNumber(v, 1, 1000000000LL, n)) {
                error = "--frames must be a whole number from 1, not " + q(v);
                return false;
            }
            o.frames = static_cast<int>(n);
            o.framesSet = true;
        } else if (a == "--dt") {
            if (!value(v)) return false;
            try {
                size_t pos = 0;
                o.dt = std::stod(v, &pos);
                // Written as !(dt > 0) so that NaN, which std::stod accepts, is refused too. The
                // throw joins the handler that catches stod's own exceptions, which gives all bad
                // values one message.
                if (pos != v.size() || !(o.dt > 0) || o.dt > 10) throw 0;
                o.dtSet = true;
            } catch (...) {
                error = "--dt must be a number of seconds above 0 and at most 10, not " + q(v);
                return false;
            }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            // The parser works in signed numbers, so the largest seed accepted is INT64_MAX, not
            // the full unsigned range of the field.
            if (!parseWholeNumber(v, 0, INT64_MAX, n)) {
                error = "--seed must be a whole number from 0, not " + q(v);
                return false;
            }
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--http-frames") {
            if (!value(v)) return false;
            if (!parseWholeNumber(v, 1, 1000000000LL, n)) {
                error = "--http-frames must be a whole number from 1, not " + q(v);
                return false;
            }
            o.httpFrames = static_cast<int>(n);
        } else if (a == "--screen") {
            if (!value(v)) return false;
            // Splits at the first x: "1080x1920" gives 1080 and 1920, while "10x20x30" leaves
            // "20x30" for the height, which is no whole number and fails.
            const auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseWholeNumber(v.substr(0, x), 1, 16384, w) ||
                !parseWholeNumber(v.substr(x + 1), 1, 16384, h)) {
                error = "--screen must be WIDTHxHEIGHT in pixels, not " + q(v);
                return false;
            }
            o.screenWidth = static_cast<int>(w);
            o.screenHeight = static_cast<int>(h);
            o.screenSet = true;
        } else if (a == "--platform") {
            if (!value(v)) return false;
            auto p = platformFromName(v);
            if (!p) {
                error = "unknown platform " + q(v);
                return false;
            }
            o.platform = p;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--data-dir needs a folder";
                return false;
            }
            o.dataDir = v;
        } else if (a == "--ranking-url") {
            if (!value(v)) return false;
            // rfind with position 0 can match only at the very start, which makes it a prefix
            // test.
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                error = "--ranking-url must start with http:// or https://";
                return false;
            }
            o.rankingUrl = v;
        } else if (a == "--device-id") {
            if (!value(v)) return false;
            if (v.empty() || v.size() > 128) {
                error = "--device-id must have 1 to 128 characters";
                return false;
            }
            o.deviceId = v;
        } else if (a == "--script") {
            if (!value(o.scriptPath)) return false;
        } else if (a == "--dump") {
            if (!value(o.dumpPath)) return false;
        } else if (a == "--trace") {
            if (!value(o.tracePath)) return false;
        } else if (a == "--record") {
            if (!value(o.recordPath)) return false;
            if (o.recordPath.empty()) {
                error = "--record needs a file";
                return false;
            }
        } else if (a == "--replay") {
            if (!value(o.replayPath)) return false;
            if (o.replayPath.empty()) {
                error = "--replay needs a file";
                return false;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return false;
        } else {
            error = "unknown option " + q(a);
            return false;
        }
    }
    // Checked after the loop, so the two options clash in whichever order they were given.
    if (!o.replayPath.empty() && o.autopilot) {
        error = "--autopilot cannot fly a replay: the replay brings its own input";
        return false;
    }
    return true;
}

namespace {

// Remembers the data dir's files as they were, so a run that ends with exit 2 can put them back:
// bad input writes nothing.
class DataDirGuard {
public:
    // Must run before anything opens or creates files in the folder, since what it reads here is
    // what restore() puts back. File contents are held in memory. For a folder that does not exist
    // yet, it notes only which folders would have to be created.
    explicit DataDirGuard(fs::path dir) : dir_(std::move(dir)) {
        std::error_code ec;
        existed_ = fs::exists(dir_, ec);
        if (!existed_) {
            // Folders above it that the run would create go too, deepest first.
            for (fs::path up = dir_.parent_path(); !up.empty() && !fs::exists(up, ec); up = up.parent_path()) {
                // Nearest parent first: for /a/b/c/d with only /a present, this stores /a/b/c and
                // then /a/b, the order in which emptied folders can be removed.
                missingParents_.push_back(up);
                // A root is its own parent, so without this stop the walk would not end if the
                // root itself did not exist.
                if (up == up.parent_path()) break;
            }
            return;
        }
        // The store is an SQLite database whose -wal and -shm companions belong to its state, so
        // the three are saved and restored together.
        for (const char* name : {"settings.db", "settings.db-wal", "settings.db-shm", "device-id"}) {
            Saved s{dir_ / name, false, {}};
            // Something else in a file's place (a folder) is moved aside whole; restore() moves it back.
            s.folder = fs::is_directory(s.path, ec);
            std::ifstream in(s.path, std::ios::binary);
            if (!s.folder && in) {
                s.existed = true;
                std::stringstream ss;
                ss << in.rdbuf();
                s.bytes = ss.str();
            }
            saved_.push_back(std::move(s));
        }
        // The names present beforehand let restore() tell files the run made from files that were
        // already there.
        for (auto& e : fs::directory_iterator(dir_, ec)) before_.push_back(e.path().filename().string());
        // The game's kept replays, small files, as they were.
        keptExisted_ = fs::is_directory(dir_ / kKept, ec);
        for (auto& e : fs::directory_iterator(dir_ / kKept, ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            kept_.emplace_back(e.path(), ss.str());
        }
    }

    // Expects the store to be closed, as runHeadless() does by dropping the engine first. File
    // system errors go into `ec` and are passed over, so one file that cannot be put back does not
    // keep the others from being tried.
    void restore() {
        std::error_code ec;
        restoreKept();
        if (!existed_) {
            // Only our own files can be in a folder we created; anything else stays.
            for (const char* name : {"settings.db", "settings.db-wal", "settings.db-shm", "device-id", "device-id.tmp"})
                fs::remove(dir_ / name, ec);
            // std::filesystem::remove refuses a folder that still holds something, so a foreign
            // file keeps it, and with it the parents above.
            fs::remove(dir_, ec);  // only if empty
            for (const auto& up : missingParents_) fs::remove(up, ec);
            return;
        }
        for (auto& s : saved_) {
            if (s.folder) {
                // Still a folder, so nothing moved it and there is nothing to undo.
                if (fs::is_directory(s.path, ec)) continue;
                fs::remove(s.path, ec);  // what the run wrote in its place
                for (auto& e : fs::directory_iterator(dir_, ec)) {
                    const std::string name = e.path().filename().string();
                    // A folder that was moved aside carries its old name plus ".corrupt-" and a
                    // suffix. The check against before_ skips such folders left by earlier runs,
                    // so only one that appeared in this run is renamed back.
                    if (name.rfind(s.path.filename().string() + ".corrupt-", 0) == 0 &&
                        fs::is_directory(e.path(), ec) &&
                        std::find(before_.begin(), before_.end(), name) == before_.end()) {
                        fs::rename(e.path(), s.path, ec);
                        break;
                    }
                }
                continue;
            }
            if (s.existed) {
                std::ofstream out(s.path, std::ios::binary | std::ios::trunc);
                out << s.bytes;
            } else {
                // The file was not there before, so whatever the run left under this name is
                // removed.
                fs::remove(s.path, ec);
            }
        }
        // A file the run moved aside (an unreadable store) is back in place above; its moved copy
        // is the run's own and goes. Files of anyone else stay.
        for (auto& e : fs::directory_iterator(dir_, ec)) {
            const std::string name = e.path().filename().string();
            // Matched by prefix, so moved copies with a longer name are found as well; before_
            // then protects those that are older than the run.
            const bool ours = name.rfind("settings.db", 0) == 0 || name.rfind("device-id", 0) == 0;
            if (ours && std::find(before_.begin(), before_.end(), name) == before_.end()) fs::remove(e.path(), ec);
        }
    }

private:
    static constexpr const char* kKept = "replays";

    void restoreKept() {
        std::error_code ec;
        const fs::path folder = dir_ / kKept;
        if (!keptExisted_) {
            fs::remove_all(folder, ec);
            return;
        }
        for (auto& e : fs::directory_iterator(folder, ec)) {
            // Both paths come from iterating the same folder path, so they are spelled alike and
            // compare equal for the same file.
            const bool had = std::any_of(kept_.begin(), kept_.end(), [&](const auto& k) { return k.first == e.path(); });
            if (!had) fs::remove(e.path(), ec);
        }
        // Writes back each saved replay, changed or not, which also restores those the run
        // deleted.
        for (auto& [path, bytes] : kept_) std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    struct Saved {
        fs::path path;
        bool existed;
        std::string bytes;
        bool folder = false;
    };
    fs::path dir_;
    bool existed_ = false;
    std::vector<fs::path> missingParents_;
    std::vector<Saved> saved_;
    std::vector<std::string> before_;
    bool keptExisted_ = false;
    std::vector<std::pair<fs::path, std::string>> kept_;
};

struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Json vec3Json(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }

Json objectsJson(World& world) {
    Json out = Json::array();
    for (SceneObject* o : world.objects()) {
        Json comps = Json::object();
        for (Component* c : o->components()) {
            std::string key = c->className();
            // A second component of the same class would overwrite the first under its key, so
            // repeats are numbered from 2: Light, Light#2, Light#3.
            for (int n = 2; comps.contains(key); ++n) key = std::string(c->className()) + "#" + std::to_string(n);
            comps[key] = c->fieldsToJson();
        }
        out.push_back({{"path", o->path()},
                       {"name", o->name()},
                       {"tag", o->tag()},
                       {"active", o->activeSelf()},
                       {"activeInHierarchy", o->activeInHierarchy()},
                       {"position", vec3Json(o->position())},
                       {"euler", vec3Json(o->localEulerAngles())},
                       {"scale", vec3Json(o->localScale())},
                       {"components", std::move(comps)}});
    }
    return out;
}

// The main camera as the dump reports it, read through the declared fields so the runner needs
// nothing of the renderer: the first enabled camera marked main, else the first enabled one.
Json cameraJson(World& world) {
    // Holds the best camera so far. A camera marked main replaces it and ends the search;
    // otherwise the first enabled one stays.
    Component* chosen = nullptr;
    for (SceneObject* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        for (Component* c : o->components()) {
            if (std::string_view(c->className()) != "Camera" || !c->enabled()) continue;
            if (c->fieldsToJson().value("main", false)) {
                chosen = c;
                break;
            }
            if (!chosen) chosen = c;
        }
        // Leaves the outer loop only for a main camera. A fallback lets the search go on, since a
        // later object may hold the main one.
        if (chosen && chosen->fieldsToJson().value("main", false)) break;
    }
    // Becomes a JSON null, so the dump keeps its camera entry even in a scene without a camera.
    if (!chosen) return nullptr;
    const SceneObject& o = chosen->object();
    return {{"position", vec3Json(o.position())},
            {"euler", vec3Json(o.eulerAngles())},
            {"fieldOfView", chosen->fieldsToJson()["fieldOfView"]}};
}

Json snapshot(Engine& e, bool quit) {
    Json s;
    // Called after the frame has run, when the counter already points at the next one: a counter
    // of 1 after the first frame gives index 0.
    s["frame"] = e.time().frame - 1;
    s["time"] = e.time().time;
    s["scene"] = e.sceneName();
    s["sceneIndex"] = e.sceneIndex();
    s["screen"] = Json::array({e.platform().screenWidth(), e.platform().screenHeight()});
    s["platform"] = std::string(platformName(e.platform().kind()));
    s["quit"] = quit;
    s["settings"] = e.settings().toJson();
    // The identifier may stand in a line raw or percent-encoded (an address's path): mask both, as
    // the http list does.
    const std::string& id = e.platform().deviceId();
    const std::string encodedId = percentEncode(id);
    Json log = Json::array();
    for (auto& line : e.log().takeLines()) log.push_back(maskInText(maskInText(line, id), encodedId));
    s["log"] = std::move(log);
    s["gui"] = e.gui().dump();
    s["overlays"] = overlayDump(e.world());
    s["objects"] = objectsJson(e.world());
    s["http"] = e.http().takeDump(e.platform().deviceId());
    s["audio"] = e.audio().dump();
    s["camera"] = cameraJson(e.world());
    return s;
}

// Sets either an object's position or one field of one of its components. A missing object, a
// missing component or a refused value becomes a ScriptError, which ends a headless run with
// status 2 and the data folder restored.
void applySet(Engine& e, const ScriptEvent& ev) {
    const ScriptEventDetail& d = ev.detail();
    SceneObject* o = e.world().find(d.object);
    if (!o) throw ScriptError(describeEvent(ev) + ": no object " + q(d.object) + " in scene " + q(e.sceneName()));
    // A position ends the event here; component, field and value are looked at only when none is
    // given.
    if (d.position) {
        o->setPosition(*d.position);
        return;
    }
    Component* c = o->getComponent(d.component);
    if (!c) throw ScriptError(describeEvent(ev) + ": object " + q(d.object) + " has no component " + q(d.component));
    std::string why;
    if (!c->setField(d.field, d.value, why)) throw ScriptError(describeEvent(ev) + ": " + why);
    // The field was written by name from outside the component, so the world is told about the
    // change separately.
    e.world().notifyFieldsChanged(*c);
}

void applySettings(Engine& e, const ScriptEvent& ev) {
    for (auto& [k, v] : ev.detail().settings.items()) {
        // Strings are stored as text and everything else is read as an int, the same two kinds
        // that ReplayRecorder::start() tells apart.
        if (v.is_string()) e.settings().setString(k, v.get<std::string>());
        else e.settings().setInt(k, v.get<int>());
    }
}

// These two kinds act on the engine directly, not through its input queue. They are therefore
// noted for the recorder as runner actions and are refused in a script that runs beside a replay.
bool changesTheRun(ScriptEvent::Kind k) { return k == ScriptEvent::Kind::Set || k == ScriptEvent::Kind::Settings; }
// What is left besides dumps: keys, mouse, touch, text, clicks, focus and pad. A session that only
// observes skips these.
bool isScriptInput(ScriptEvent::Kind k) { return !changesTheRun(k) && k != ScriptEvent::Kind::Dump; }

}  // namespace

// The way back for actions stored by noteRunnerAction(): the JSON text is parsed as a script event
// again and goes through the same functions as in the recorded run. Kinds other than Set and
// Settings do nothing here.
void applyRecordedAction(Engine& engine, const std::string& json) {
    const ScriptEvent ev = parseScriptEvent(json);
    if (ev.kind == ScriptEvent::Kind::Set) applySet(engine, ev);
    else if (ev.kind == ScriptEvent::Kind::Settings) applySettings(engine, ev);
}

// Writes to a neighbour file first and renames it over the target, so a failed write does not
// destroy a replay already at `path`. The inner block closes the stream before the rename.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error) {
    const std::string bytes = packReplay(replay);
    const std::string temp = path + ".writing";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings out write errors, such as a full disk, that would otherwise stay in
        // the buffer until the stream closes.
        if (!out.flush()) {
            error = "cannot write the replay to " + q(path);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        // Reuses `ec`, which is fine because the rename's result has already been tested; the
        // message below depends on `path` alone.
        fs::remove(temp, ec);
        error = "cannot write the replay to " + q(path);
        return false;
    }
    return true;
}

// Prints the reason itself, so a caller only has to turn false into an exit status.
bool loadReplayOption(const RunnerOptions& o, const GameDefinition& game, Replay& replay) {
    std::string error;
    if (loadReplayFile(o.replayPath, game.version, replay, error)) return true;
    std::cerr << "vollary: " << oneLineText(error) << "\n";
    return false;
}

std::unique_ptr<Engine> makeReplayEngine(const Replay& replay, const GameDefinition& game, bool headless,
                                         const std::string& deviceId) {
    // Seed, screen, platform and stored values come from the replay, so neither the data folder
    // nor the run's own options play a part.
    auto engine = std::make_unique<Engine>(replayEngineOptions(replay));
    // An empty identifier means the caller has none to pass on, and the engine keeps the one it
    // was made with. ReplayWatch passes the identifier of the game that is being watched.
    if (!deviceId.empty()) engine->platform().setDeviceId(deviceId);
    if (game.registerScenes) game.registerScenes(*engine);
    if (headless && game.registerRunnerScenes) game.registerRunnerScenes(*engine);
    return engine;
}

// Builds the engine of an ordinary run from the options and the data folder. It opens the stored
// settings and may create a device identity, so a caller that wants to undo a run must take its
// DataDirGuard first.
std::unique_ptr<Engine> makeEngine(const RunnerOptions& o, const GameDefinition& game) {
    Engine::Options eo;
    // Without --seed the clock supplies one, so two such runs draw differently; a run meant to be
    // repeated needs the option.
    eo.seed = o.seed ? *o.seed : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    eo.screenWidth = o.screenWidth;
    eo.screenHeight = o.screenHeight;
    eo.platform = o.platform;
    eo.echoLog = !o.quiet;
    const fs::path dataDir = o.dataDir ? fs::path(*o.dataDir) : defaultDataDir();
    Log bootLog;
    bootLog.setEcho(false);
    // An identifier from the command line goes straight to the engine; the one in the data folder
    // is then neither read nor created here.
    eo.deviceId = o.deviceId ? *o.deviceId : loadOrCreateDeviceId(dataDir, &bootLog);
    eo.settings = StoredSettings::open(dataDir / "settings.db", bootLog);
    eo.files = KeptFiles::inFolder((dataDir / "replays").string());
    auto engine = std::make_unique<Engine>(std::move(eo));
    // Anything the store reported while opening belongs in the run's log (it was on stderr already).
    for (auto& line : bootLog.takeLines()) {
        engine->log().setEcho(false);
        engine->log().write(line);
        engine->log().setEcho(!o.quiet);
    }
    engine->platform().setDebugReadouts(o.verbose);
    if (o.rankingUrl && game.setRankingUrl) game.setRankingUrl(*o.rankingUrl);
    if (game.registerScenes) game.registerScenes(*engine);
    if (o.headless && game.registerRunnerScenes) game.registerRunnerScenes(*engine);
    // The pilot is installed as the engine's sceneOpened hook, the same slot ReplayWatch uses for
    // decorateReplay on its own engine.
    if (o.autopilot && game.enableAutopilot) engine->sceneOpened = game.enableAutopilot;
    return engine;
}

ScenarioSession::ScenarioSession(Script script, bool takeSnapshots)
    : script_(std::move(script)),
      takeSnapshots_(takeSnapshots) {}

// Feeds the input of frame `f` before that frame runs. It has to be called for each frame in
// rising order, with the script's events sorted by frame: next_ moves on only while an event's
// frame equals `f`, so a skipped frame would hold up every event after it.
void ScenarioSession::beforeFrame(Engine& engine, int f) {
    // Releases left over from clicks come before this frame's own events, so a new click in the
    // same frame starts with the button up.
    for (auto& [frame, at] : pendingUps_)
        if (frame == f) engine.input().mouseUp(at);
    std::erase_if(pendingUps_, [f](auto& p) { return p.first <= f; });
    // Asked for anew each frame; afterFrame() reads it once this frame has run.
    wantDump_ = false;
    for (; next_ < script_.events.size() && script_.events[next_].frame == f; ++next_) {
        const ScriptEvent& ev = script_.events[next_];
        // The loop still steps past the event, so a dump later in the same frame is reached.
        if (observeOnly_ && isScriptInput(ev.kind)) continue;
        // Noted before it is applied; the recorder keeps the text until the coming frame begins
        // and files it under that frame.
        if (changesTheRun(ev.kind))
            if (ReplayRecorder* rec = engine.recorder()) rec->noteRunnerAction(ev.detail().source);
        Input& in = engine.input();
        switch (ev.kind) {
            case ScriptEvent::Kind::Key:
                ev.down ? in.pressKey(ev.key) : in.releaseKey(ev.key);
                break;
            case ScriptEvent::Kind::Mouse:
                ev.down ? in.mouseDown(ev.at) : in.mouseUp(ev.at);
                break;
            case ScriptEvent::Kind::Touch:
                in.touch(ev.touchId, ev.phase, ev.at);
                break;
            case ScriptEvent::Kind::Text:
                in.type(ev.detail().text);
                break;
            case ScriptEvent::Kind::Click: {
                // Searches the GUI as it stands before frame `f` runs, so a control that first
                // appears during `f` can be clicked from the next frame on.
                auto at = engine.gui().findControl(ev.detail().caption, ev.detail().controlKind, ev.nth);
                if (!at) {
                    std::string what = "no control shows the caption " + q(ev.detail().caption);
                    if (!ev.detail().controlKind.empty()) what += " as a " + oneLineText(ev.detail().controlKind);
                    // nth counts from 0, so nth 1 looks for the second match and the message says
                    // "2 times".
                    if (ev.nth > 0) what += " " + std::to_string(ev.nth + 1) + " times";
                    throw ScriptError(describeEvent(ev) + ": " + what);
                }
                in.mouseMove(*at);
                in.mouseDown(*at);
                // The release is put off by one frame: a click at frame 10 presses in 10 and
                // releases in 11, so the game sees the button held for a frame.
                pendingUps_.emplace_back(f + 1, *at);
                break;
            }
            case ScriptEvent::Kind::Set:
                applySet(engine, ev);
                break;
            case ScriptEvent::Kind::Settings:
                applySettings(engine, ev);
                break;
            case ScriptEvent::Kind::Dump:
                // A negative nth asks for nothing. Once one event of the frame has asked, later
                // ones cannot take it back.
                wantDump_ = wantDump_ || ev.nth >= 0;
                break;
            case ScriptEvent::Kind::Focus:
                in.focus(ev.down);
                break;
            case ScriptEvent::Kind::Pad:
                // padRoute gets the event first and returns true when it has dealt with it;
                // otherwise it goes to the engine's input. For pad events touchId holds the
                // button.
                if (padRoute && padRoute(ev)) break;
                ev.down ? in.pressPad(static_cast<PadButton>(ev.touchId))
                        : in.releasePad(static_cast<PadButton>(ev.touchId));
                break;
            case ScriptEvent::Kind::PadAxis:
                if (padRoute && padRoute(ev)) break;
                // For an axis event touchId names the axis and at.x carries its value.
                in.movePadAxis(static_cast<PadAxis>(ev.touchId), ev.at.x);
                break;
        }
    }
}

// Empties an existing file right away, so a path that cannot be written shows before the run
// starts. If `state` is empty, the file opens but afterFrame() writes no lines to it.
bool ScenarioSession::openTrace(const std::string& path, std::function<RunState(Engine&)> state) {
    trace_ = std::make_shared<std::ofstream>(path, std::ios::trunc);
    traceState_ = std::move(state);
    return static_cast<bool>(*trace_);
}

std::string traceLine(Engine& e, const RunState& s) {
    Json line = {{"frame", e.time().frame - 1}, {"scene", e.sceneName()}};
    // Without a run in progress the line holds only frame and scene, so a reader must not count on
    // the other keys.
    if (s.present) {
        line["position"] = vec3Json(s.position);
        line["velocity"] = vec3Json(s.velocity);
        line["euler"] = vec3Json(s.euler);
        line["score"] = s.score;
        line["ended"] = s.ended;
    }
    return line.dump();
}

// Gets the engine that was shown, which is the replay's own while one is being watched. The last
// frame and a quit are captured even when no script event asked for a dump.
void ScenarioSession::afterFrame(Engine& engine, bool last) {
    // Flushed every frame: a page's test reads the file while the game runs on.
    if (trace_ && traceState_) *trace_ << traceLine(engine, traceState_(engine)) << std::endl;
    if (!takeSnapshots_) return;
    const bool quit = engine.platform().quitRequested();
    // One snapshot at most per frame, even when a dump event falls on the last frame.
    if (wantDump_ || last || quit) snapshots_.push_back(snapshot(engine, quit));
}

bool ScenarioSession::writeDump(const std::string& path) const {
    // Texts are made valid where they enter; should one slip through, its bad bytes are replaced
    // here rather than losing the whole dump.
    std::ofstream out(path, std::ios::trunc);
    out << "{\"snapshots\": [";
    // The separator goes before each snapshot except the first, so there is no trailing comma, and
    // a run without snapshots still gives a valid empty array.
    for (size_t k = 0; k < snapshots_.size(); ++k) {
        out << (k ? ",\n" : "\n") << snapshots_[k].dump(1, ' ', false, Json::error_handler_t::replace);
    }
    out << "\n]}\n";
    return static_cast<bool>(out);
}

// Returns a message when the run could not open its first scene, and nothing when it could. It
// registers the scenes with a bare engine that is thrown away, so the data folder is not opened
// just to check a name.
std::optional<std::string> checkScene(const RunnerOptions& o, const GameDefinition& game) {
    const std::string first = o.scene.empty() ? game.firstScene : o.scene;
    Engine::Options probe;
    probe.echoLog = false;
    Engine bare(std::move(probe));
    if (game.registerScenes) game.registerScenes(bare);
    if (o.headless && game.registerRunnerScenes) game.registerRunnerScenes(bare);
    auto idx = bare.sceneIndexOf(first);
    // A name that is listed but has no build function is refused as well, because such a scene
    // could not be built.
    if (!idx || !bare.scenes()[*idx].build) return "unknown scene " + q(first);
    return std::nullopt;
}

// Checks what can be checked without touching the data folder: the script first, then whether it
// fits beside a replay, then the first scene. Prints the reason on false. Without a script path
// `script` stays as the caller made it.
bool prepareRun(const RunnerOptions& o, const GameDefinition& game, Script& script) {
    try {
        if (!o.scriptPath.empty()) script = loadScript(o.scriptPath);
        // Changes from a script would take the run away from what was recorded, so Set and
        // Settings are refused here. Plain input is let through and skipped later by the observing
        // session.
        if (!o.replayPath.empty())
            for (const ScriptEvent& ev : script.events)
                if (changesTheRun(ev.kind))
                    throw ScriptError(describeEvent(ev) + ": beside --replay a script may only observe the run");
    } catch (const ScriptError& e) {
        std::cerr << "vollary: " << oneLineText(e.what()) << "\n";
        return false;
    }
    if (auto bad = checkScene(o, game)) {
        std::cerr << "vollary: " << oneLineText(*bad) << "\n";
        return false;
    }
    return true;
}

namespace {

// The headless run's frames: the scenario's, or a replay's.
struct HeadlessRun {
    explicit HeadlessRun(const GameDefinition& game) : watch(game, false) {}
    // Declared before the recorder and so destroyed after it: the recorder's destructor still
    // unhooks itself from this engine.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ReplayRecorder> recorder;
    // Refers to the replay without owning it; runHeadless() declares that replay before the run,
    // so it lives longer.
    std::optional<ReplayPlayer> player;
    // A replay the game asks to show plays a frame per frame of the run; snapshots show it.
    ReplayWatch watch;
    int frames = 0;
};

// Makes the engine, hooks up the recorder and opens the first scene, either the chosen one or the
// replay's. It also settles how many frames the loop runs.
void startHeadlessRun(const RunnerOptions& o, const GameDefinition& game, const Replay* replay, HeadlessRun& run) {
    const std::string first = o.scene.empty() ? game.firstScene : o.scene;
    if (replay) {
        run.engine = makeReplayEngine(*replay, game, true);
        run.engine->log().setEcho(!o.quiet);
        if (o.rankingUrl && game.setRankingUrl) game.setRankingUrl(*o.rankingUrl);
    } else {
        run.engine = makeEngine(o, game);
        // Replies reach the game at frames the run fixes, not when the wall clock brings them.
        run.engine->http().setHandOverFrames(o.httpFrames);
    }
    // Made before any scene opens, so that beginAt() below can take the state the first scene
    // starts from.
    if (!o.recordPath.empty())
        run.recorder = std::make_unique<ReplayRecorder>(*run.engine, ReplayRecorder::Options{game.version, true});
    if (!replay) {
        // Only an ordinary run gets the watcher; an engine that is itself playing a replay is not
        // given one here.
        run.watch.attach(*run.engine);
        // Has to come before openScene(): the recorder copies stored values and carried state
        // here, and building the scene could already change them.
        if (run.recorder) run.recorder->beginAt(first);
        run.engine->openScene(first);
        run.frames = o.frames;
        return;
    }
    run.player.emplace(*replay);
    run.player->onAction = applyRecordedAction;
    ReplayRecorder* rec = run.recorder.get();
    // The player calls this just before it opens the scene, the same point at which an ordinary
    // run calls beginAt(). That way a replay can be recorded again while it plays.
    if (!run.player->start(*run.engine, [rec](const std::string& scene) {
            if (rec) rec->beginAt(scene);
        }))
        throw ScriptError("the replay's scene " + q(replay->start.scene) + " is not part of this game");
    const int length = static_cast<int>(run.player->frames());
    // --frames can shorten a replay but not stretch it: of 300 recorded frames, 100 gives 100 and
    // 500 gives 300.
    run.frames = o.framesSet ? std::min(o.frames, length) : length;
}

}  // namespace

// Returns the exit status. Once the engine is being made, failures arrive as exceptions: a
// ScriptError is bad input and gives 2, anything else gives 1. The two are cleaned up differently
// below.
int runHeadless(const RunnerOptions& o, const GameDefinition& game) {
    // Everything that can be checked before the run is checked before anything is written.
    Script script;
    if (!prepareRun(o, game, script)) return 2;
    Replay replay;
    const bool replaying = !o.replayPath.empty();
    if (replaying && !loadReplayOption(o, game, replay)) return 2;
    const fs::path dataDir = o.dataDir ? fs::path(*o.dataDir) : defaultDataDir();

    // Declared before the run, so it sees the folder before the engine opens it. It restores only
    // when asked; leaving the function does not undo anything.
    DataDirGuard guard(dataDir);
    HeadlessRun run(game);
    ScenarioSession session(std::move(script), !o.dumpPath.empty());
    // With a replay the recorded input drives the engine, and the script is left with its dumps.
    if (replaying) session.observeOnly();
    if (!o.tracePath.empty() && !session.openTrace(o.tracePath, game.runState)) {
        std::cerr << "vollary: cannot write the trace to " << q(o.tracePath) << "\n";
        return 2;
    }
    std::string failure;
    int status = 0;
    try {
        startHeadlessRun(o, game, replaying ? &replay : nullptr, run);
        Engine& engine = *run.engine;
        for (int f = 0; f < run.frames; ++f) {
            session.beforeFrame(engine, f);
            Engine* shown = &engine;
            // One engine is stepped per turn. While a replay is being watched, play() steps that
            // one and the game's engine stands still; otherwise the player feeds recorded frames,
            // or the engine runs at the fixed step.
            if (run.watch.play(engine, o.dt)) shown = run.watch.engine();
            else if (run.player) run.player->step(engine);
            else engine.frame(o.dt);
            // Read from the run's own engine rather than the shown one, so the game decides when
            // the loop ends.
            const bool quit = engine.platform().quitRequested();
            // A quit ends the loop only after this call, so the frame that asked for it can still
            // be traced and dumped.
            session.afterFrame(*shown, f + 1 == run.frames);
            if (quit) break;
        }
    } catch (const ScriptError& e) {
        failure = e.what();
        status = 2;
    } catch (const std::exception& e) {
        failure = std::string("internal failure: ") + e.what();
        status = 1;
    } catch (...) {
        failure = "internal failure: an unknown exception";
        status = 1;
    }

    if (status == 2) {
        // The recorder goes first because its destructor reaches into the engine.
        run.recorder.reset();
        run.engine.reset();  // closes the store before its files are put back
        guard.restore();
        std::cerr << "vollary: " << oneLineText(failure) << "\n";
        return 2;
    }
    // An internal failure does not return here: the replay and dump gathered up to that point are
    // still written, which helps to find the cause, and the status stays 1.
    if (status == 1) std::cerr << "vollary: " << oneLineText(failure) << "\n";
    if (run.recorder) {
        std::string why;
        // Only a notice. The capped recording is still written and the exit status does not
        // change.
        if (run.recorder->full()) std::cerr << "vollary: the replay holds only the run's first frames (its cap)\n";
        // Written before the dump, so when this fails the function returns without a dump.
        if (!writeReplayFile(o.recordPath, run.recorder->session(), why)) {
            std::cerr << "vollary: " << oneLineText(why) << "\n";
            return 1;
        }
    }
    if (!o.dumpPath.empty() && !session.writeDump(o.dumpPath)) {
        std::cerr << "vollary: cannot write the dump to " << q(o.dumpPath) << "\n";
        return 1;
    }
    return status;
}

}  // namespace vollary
