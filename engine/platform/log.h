#pragma once
// The debug log: one line per event, no levels. Lines are kept for the scenario runner
// and, unless quiet, echoed to stderr.
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

class Log {
public:
    void write(std::string_view line);
    // Lines written since the last call, in order.
    std::vector<std::string> takeLines();
    const std::vector<std::string>& pending() const { return pending_; }
    void setEcho(bool echoToStderr) { echo_ = echoToStderr; }
    bool echo() const { return echo_; }
    void setKeep(bool keepLines) { keep_ = keepLines; }

private:
    std::vector<std::string> pending_;
    bool echo_ = true;
    bool keep_ = true;
};

}  // namespace vollary
