// Kept files on the desktop: each written to a temporary file beside it, flushed to the disk, and
// renamed over the old one, which the file system does at once; the folder is flushed after.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/settings/kept_files.h"

namespace fs = std::filesystem;

namespace vollary {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

class FolderFiles final : public KeptFiles {
public:
    explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}

    bool write(const std::string& name, std::string_view bytes, std::string& error) override {
        if (!validName(name)) {
            error = "not a file name: " + name;
            return false;
        }
        std::error_code ec;
        fs::create_directories(folder_, ec);
        const fs::path target = folder_ / name;
        const fs::path temp = folder_ / (name + ".writing");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = "cannot write " + temp.string() + ": " + std::strerror(errno);
            return false;
        }
        const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
        const int writeErrno = errno;
        ::close(fd);
        if (!ok) {
            fs::remove(temp, ec);
            error = "cannot write " + temp.string() + ": " + std::strerror(writeErrno);
            return false;
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            error = "cannot put " + target.string() + " in place: " + std::strerror(errno);
            fs::remove(temp, ec);
            return false;
        }
        // The rename itself lasts once the folder's entry is on the disk.
        const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }

    std::optional<std::string> read(const std::string& name) const override {
        if (!validName(name)) return std::nullopt;
        std::ifstream in(folder_ / name, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    bool remove(const std::string& name) override {
        std::error_code ec;
        return validName(name) && fs::remove(folder_ / name, ec);
    }

    std::vector<std::string> list(std::string_view prefix) const override {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder_, ec)) {
            const std::string name = e.path().filename().string();
            // A write that a kill cut short leaves its temporary file, which is never a kept one.
            if (name.starts_with(prefix) && validName(name) && !name.ends_with(".writing") && e.is_regular_file(ec))
                out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path folder_;
};

}  // namespace

std::unique_ptr<KeptFiles> KeptFiles::inFolder(std::string folder) { return std::make_unique<FolderFiles>(std::move(folder)); }

}  // namespace vollary
