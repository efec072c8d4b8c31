#include "engine/platform/log.h"

#include <cstdio>

namespace vollary {

void Log::write(std::string_view line) {
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (keep_) pending_.emplace_back(line);
}

std::vector<std::string> Log::takeLines() {
    std::vector<std::string> out;
    out.swap(pending_);
    return out;
}

}  // namespace vollary
