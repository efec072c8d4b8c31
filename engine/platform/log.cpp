#include "engine/platform/log.h"

#include <cstdio>

#include "engine/platform/utf8_text.h"

namespace vollary {

void Log::write(std::string_view raw) {
    // A line may quote a reply or a stored text: what is kept and shown is always valid UTF-8.
    const std::string line = validUtf8(raw);
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (keep_) pending_.push_back(line);
}

std::vector<std::string> Log::takeLines() {
    std::vector<std::string> out;
    out.swap(pending_);
    return out;
}

}  // namespace vollary
