#pragma once
// Runs `vollary --headless` as a separate process with a script, and reads back its dump.
//
//   auto r = vollary::test::runHeadless({"--scene", "Zintaro", "--frames", "120"}, R"([{"frame": 3, "key": "space", "action": "down"}])");
//   ASSERT_EQ(r.status, 0) << r.stderrText;
//   auto& last = r.dump["snapshots"].back();
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace vollary::test {

struct HeadlessResult {
    int status = -1;
    std::string stderrText;
    nlohmann::json dump;  // null when no dump was written
};

// A fresh data dir per test, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Adds --headless, --quiet (unless `args` has --verbose... not passed on), --script and --dump.
// `dataDir` defaults to a temp dir made for the call; the seed defaults to 1.
HeadlessResult runHeadless(std::vector<std::string> args, const std::string& scriptJson = "[]",
                           const std::string& dataDir = "");

// Objects of a snapshot by path.
const nlohmann::json* findObject(const nlohmann::json& snapshot, const std::string& path);
// A component's fields in a snapshot: snapshot.objects[path].components[component].
const nlohmann::json* findComponent(const nlohmann::json& snapshot, const std::string& path,
                                    const std::string& component);
// The gui controls of a snapshot with this exact text.
std::vector<nlohmann::json> controlsWithText(const nlohmann::json& snapshot, const std::string& text);

std::string gameBinary();

}  // namespace vollary::test
