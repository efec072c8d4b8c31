/*
 * Starts the game as a child process through the shell and turns what it leaves behind into values
 * a test can check. runHeadless puts the script into a fresh folder, builds a quoted command line,
 * waits for the program to end, and reads stderr and the dump before that folder is removed. The
 * finders then search one snapshot of the dump. The pointers they return lead into the caller's
 * json, so they last only as long as it does.
 */
#include "tests/support/headless_run.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace vollary::test {

namespace fs = std::filesystem;

std::string gameBinary() { return VOLLARY_GAME_BINARY; }

// Process id plus a random number keeps apart both test programs running side by side and several
// folders in one program.
TempDir::TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("vollary-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

// The error_code form reports a failed removal without throwing, which a destructor must not do.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

namespace {
// Inside single quotes the shell leaves everything alone but the quote itself, which is closed,
// escaped and reopened: a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

HeadlessResult runHeadless(std::vector<std::string> args, const std::string& scriptJson, const std::string& dataDir) {
    TempDir work;
    const fs::path script = work.path() / "script.json";
    const fs::path dump = work.path() / "dump.json";
    const fs::path err = work.path() / "stderr.txt";
    // The unnamed stream closes at the end of this statement, so the script is on disk before the
    // child starts.
    std::ofstream(script) << scriptJson;
    bool hasSeed = false, hasData = false, hasQuiet = false;
    for (auto& a : args) {
        hasSeed |= a == "--seed";
        hasData |= a == "--data-dir";
        hasQuiet |= a == "--quiet";
    }
    std::string cmd = shellQuote(gameBinary()) + " --headless";
    if (!hasQuiet) cmd += " --quiet";
    if (!hasSeed) cmd += " --seed 1";
    // The default folder lies inside work and goes with it when the call returns; pass dataDir to
    // keep data between runs.
    if (!hasData) cmd += " --data-dir " + shellQuote(dataDir.empty() ? (work.path() / "data").string() : dataDir);
    cmd += " --script " + shellQuote(script.string()) + " --dump " + shellQuote(dump.string());
    for (auto& a : args) cmd += " " + shellQuote(a);
    cmd += " 2>" + shellQuote(err.string()) + " </dev/null";
    const int raw = std::system(cmd.c_str());
    HeadlessResult r;
    // A death by signal is reported the shell's way, so signal 9 gives 137.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    r.stderrText = slurp(err);
    if (fs::exists(dump)) {
        try {
            r.dump = nlohmann::json::parse(slurp(dump));
        } catch (...) {
            // A dump that does not parse looks like one never written: null.
            r.dump = nullptr;
        }
    }
    return r;
}

const nlohmann::json* findObject(const nlohmann::json& snapshot, const std::string& path) {
    for (auto& o : snapshot["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const nlohmann::json* findComponent(const nlohmann::json& snapshot, const std::string& path,
                                    const std::string& component) {
    const auto* o = findObject(snapshot, path);
    if (!o || !(*o)["components"].contains(component)) return nullptr;
    return &(*o)["components"][component];
}

std::vector<nlohmann::json> controlsWithText(const nlohmann::json& snapshot, const std::string& text) {
    std::vector<nlohmann::json> out;
    // A control without text counts as "", so a search for "" finds those too.
    for (auto& c : snapshot["gui"])
        if (c.value("text", "") == text) out.push_back(c);
    return out;
}

}  // namespace vollary::test
