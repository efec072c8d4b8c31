// vollary.html: the game in a browser page. The page's address may carry a few of the game's options
// as a query (?scene=Zintaro&seed=3; dt=0.0166 steps every frame by that much, for tests; trace writes
// the run's state every frame to the page's file /tmp/vollary-trace.jsonl); the rest of the set-up is the windowed game's own.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/render/window_app.h"
#include "engine/render/window_app_runner.h"
#include "engine/runtime/runner.h"
#include "game/scenes/game_definition.h"

// clang-format off
// The query as "name\nvalue\n" pairs, malloc'd.
EM_JS(char*, vollary_page_query, (), {
    var out = "";
    new URLSearchParams(globalThis.location ? location.search : "").forEach(function(v, k) { out += k + "\n" + v + "\n"; });
    var n = lengthBytesUTF8(out) + 1, p = _malloc(n);
    stringToUTF8(out, p, n);
    return p;
});

EM_JS(char*, vollary_page_hostname, (), {
    var h = globalThis.location ? location.hostname : "";
    var n = lengthBytesUTF8(h) + 1, p = _malloc(n);
    stringToUTF8(h, p, n);
    return p;
});

EM_JS(char*, vollary_saved_device_id, (), {
    try {
        var v = globalThis.localStorage && localStorage.getItem("vollary:device-id");
        if (!v) return 0;
        var n = lengthBytesUTF8(v) + 1, p = _malloc(n);
        stringToUTF8(v, p, n);
        return p;
    } catch (e) { return 0; }
});

EM_JS(void, vollary_save_device_id, (const char* id), {
    try { globalThis.localStorage && localStorage.setItem("vollary:device-id", UTF8ToString(id)); } catch (e) {}
});

EM_JS(void, vollary_page_message, (const char* text), {
    var s = document.getElementById('status');
    if (!s) { s = document.createElement('div'); s.id = 'status'; document.body.appendChild(s); }
    s.textContent = UTF8ToString(text);
});
// clang-format on

namespace {

std::string takeString(char* p) {
    if (!p) return {};
    std::string s(p);
    std::free(p);
    return s;
}

// The host of an http(s) address, lower-cased; empty when it has none.
std::string hostOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    std::string rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    std::string host = rest.starts_with("[") ? rest.substr(0, rest.find(']') + 1) : rest.substr(0, rest.find(':'));
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// A link is outside input: it may choose a scene or a seed, but it may point the game (and the
// player's identifier) only at a ranking server on the page's own host.
bool queryToArgs(std::vector<std::string>& args, std::string& error) {
    static const std::set<std::string> allowed = {"scene",     "seed",    "dt",      "platform", "ranking-url",
                                                  "autopilot", "verbose", "quality", "trace"};
    static const std::set<std::string> flags = {"autopilot", "verbose"};
    const std::string query = takeString(vollary_page_query());
    size_t at = 0;
    while (at < query.size()) {
        const size_t nameEnd = query.find("\n", at);
        const size_t valueEnd = query.find("\n", nameEnd + 1);
        if (nameEnd == std::string::npos || valueEnd == std::string::npos) break;
        const std::string name = query.substr(at, nameEnd - at);
        const std::string value = query.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        at = valueEnd + 1;
        if (!allowed.count(name)) {
            error = "the page's address names an option the page does not take: " + name;
            return false;
        }
        if (name == "quality") {
            // The page's own: how finely the 3D view is drawn; "auto" follows the frame rate.
            if (value != "auto" && !vollary::pinPageQuality(value)) {
                error = "quality must be auto, high, medium, low, lower or lowest, not " + value;
                return false;
            }
            continue;
        }
        if (name == "trace") {
            // The run's state every frame, into the page's own file (tests read it back).
            args.insert(args.end(), {"--trace", "/tmp/vollary-trace.jsonl"});
            continue;
        }
        if (name == "ranking-url") {
            const std::string page = takeString(vollary_page_hostname());
            if (hostOf(value).empty() || hostOf(value) != page) {
                error = "the ranking server must be on the page's own host (" + page + ")";
                return false;
            }
        }
        args.push_back("--" + name);
        if (!flags.count(name)) args.push_back(value);
    }
    return true;
}

// The identifier outlives the page in its local storage, so a reload keeps the player's ranking.
std::string persistentDeviceId() {
    std::string id = takeString(vollary_saved_device_id());
    if (id.size() >= 16 && id.size() <= 64) return id;
    id = vollary::loadOrCreateDeviceId("/tmp/vollary-new-id");
    vollary_save_device_id(id.c_str());
    return id;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "vollary: %s\n", text.c_str());
    vollary_page_message(("Vollary cannot start: " + text).c_str());
    return 2;
}

}  // namespace

int main() {
    vollary::markProcessStart();
    std::vector<std::string> args;
    std::string error;
    if (!queryToArgs(args, error)) return fail(error);
    // Both outlive main: the page's frame loop goes on after main's stack is gone.
    static vollary::RunnerOptions options;
    static const vollary::GameDefinition game = vollary::vollaryGame();
    if (!vollary::parseRunnerOptions(args, options, error)) return fail(error);
    if (!options.deviceId) options.deviceId = persistentDeviceId();
    // Files live in the page's memory; the settings themselves go to local storage under this name.
    options.dataDir = "/vollary";
    return vollary::runWindowedGame(options, game);
}
