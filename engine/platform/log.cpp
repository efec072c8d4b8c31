#include "engine/platform/log.h"

#include <cstdio>

namespace vollary {

void Log::write(std::string_view line) {
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (file_.is_open()) toFile(line);
    if (keep_) pending_.emplace_back(line);
}

void Log::error(std::string_view line) {
    if (!echo_ && echoErrors_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    write(line);
}

std::vector<std::string> Log::takeLines() {
    std::vector<std::string> out;
    out.swap(pending_);
    return out;
}

bool Log::setFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    file_.close();
    path_ = path;
    maxBytes_ = maxBytes;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    fileBytes_ = ec ? 0 : size;
    file_.open(path, std::ios::app | std::ios::binary);
    return file_.is_open();
}

void Log::toFile(std::string_view line) {
    if (maxBytes_ > 0 && fileBytes_ > 0 && fileBytes_ + line.size() + 1 > maxBytes_) {
        // One older file is kept, so a long session never fills the disk and the last hour survives.
        file_.close();
        std::error_code ec;
        std::filesystem::path older = path_;
        older += ".1";
        std::filesystem::rename(path_, older, ec);
        // Should the rename fail, the file goes on growing and the next line tries again.
        file_.open(path_, std::ios::app | std::ios::binary);
        fileBytes_ = 0;
        if (!file_.is_open()) return;
    }
    file_.write(line.data(), static_cast<std::streamsize>(line.size()));
    file_.put('\n');
    file_.flush();
    fileBytes_ += line.size() + 1;
}

}  // namespace vollary
