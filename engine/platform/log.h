#pragma once
// The debug log: one line per event, no levels. Lines are kept for the scenario runner, echoed to
// stderr unless quiet, and in the window also written to a file that is rotated when it grows.
//
//   log.setEcho(false);                         // the terminal stays quiet...
//   log.error("No audio device; runs silent");  // ...but still shows what the player must know
//   log.setFile(dataDir / "vollary.log", 1 << 20);
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

class Log {
public:
    void write(std::string_view line);
    // A line the player should see even when the log does not go to the terminal (a failure of
    // the device, the store, an address); only a quiet log keeps it off stderr.
    void error(std::string_view line);
    // Lines written since the last call, in order.
    std::vector<std::string> takeLines();
    const std::vector<std::string>& pending() const { return pending_; }
    void setEcho(bool echoToStderr) { echo_ = echoToStderr; }
    bool echo() const { return echo_; }
    // Whether error() lines reach stderr while echo is off (true unless quiet).
    void setEchoErrors(bool on) { echoErrors_ = on; }
    void setKeep(bool keepLines) { keep_ = keepLines; }

    // Appends every line to `path` as well, flushed line by line. When the file passes `maxBytes`
    // it is renamed to `path` + ".1" (replacing an older one) and a new file begins. False when
    // the file cannot be opened; the log then goes on without it.
    bool setFile(const std::filesystem::path& path, std::uintmax_t maxBytes);
    const std::filesystem::path& filePath() const { return path_; }

private:
    void toFile(std::string_view line);

    std::vector<std::string> pending_;
    bool echo_ = true;
    bool echoErrors_ = true;
    bool keep_ = true;
    std::filesystem::path path_;
    std::ofstream file_;
    std::uintmax_t maxBytes_ = 0;
    std::uintmax_t fileBytes_ = 0;
};

}  // namespace vollary
