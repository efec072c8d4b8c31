#include "engine/platform/platform.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vollary {
namespace {
constexpr std::array<std::pair<PlatformKind, std::string_view>, 13> kNames{{
    {PlatformKind::Android, "android"},     {PlatformKind::IOS, "ios"},
    {PlatformKind::WP8, "wp8"},             {PlatformKind::WinStoreArm, "winstore-arm"},
    {PlatformKind::WinStoreX86, "winstore-x86"}, {PlatformKind::WinStoreX64, "winstore-x64"},
    {PlatformKind::BB10, "bb10"},           {PlatformKind::Flash, "flash"},
    {PlatformKind::Linux, "linux"},         {PlatformKind::WebGL, "webgl"},
    {PlatformKind::MacOS, "macos"},         {PlatformKind::Windows, "windows"},
    {PlatformKind::Other, "other"},
}};
}  // namespace

std::string_view platformName(PlatformKind kind) {
    for (auto& [k, n] : kNames)
        if (k == kind) return n;
    return "other";
}

std::optional<PlatformKind> platformFromName(std::string_view name) {
    for (auto& [k, n] : kNames)
        if (n == name) return k;
    return std::nullopt;
}

PlatformKind nativePlatform() {
#if defined(__EMSCRIPTEN__)
    return PlatformKind::WebGL;
#elif defined(__ANDROID__)
    return PlatformKind::Android;
#elif defined(__APPLE__)
    return PlatformKind::MacOS;
#elif defined(_WIN32)
    return PlatformKind::Windows;
#elif defined(__linux__)
    return PlatformKind::Linux;
#else
    return PlatformKind::Other;
#endif
}

void Platform::openAddress(const std::string& url) {
    opened_.push_back(url);
    if (opener_) opener_(url);
}

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vollary";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vollary";
    return std::filesystem::current_path() / ".vollary";
}

std::string loadOrCreateDeviceId(const std::filesystem::path& dataDir) {
    const auto file = dataDir / "device-id";
    {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id) && id.size() >= 16 && id.size() <= 64) return id;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) throw std::runtime_error("cannot create data directory " + dataDir.string() + ": " + ec.message());
    std::random_device rd;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[rd() & 15];
    // Write beside and rename, so a crash never leaves half an identifier.
    const auto tmp = dataDir / "device-id.tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << id << '\n';
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) throw std::runtime_error("cannot write " + file.string() + ": " + ec.message());
    return id;
}

std::string maskIdentifier(std::string_view id) {
    // At most the first 4 characters, and never more than half, so a short identifier is not shown whole.
    const size_t keep = std::min<size_t>(4, id.size() / 2);
    return std::string(id.substr(0, keep)) + (id.empty() ? "" : "****");
}

std::string maskInText(std::string text, std::string_view id) {
    if (id.empty()) return text;
    const std::string mask = maskIdentifier(id);
    for (size_t pos = text.find(id); pos != std::string::npos; pos = text.find(id, pos + mask.size()))
        text.replace(pos, id.size(), mask);
    return text;
}

}  // namespace vollary
