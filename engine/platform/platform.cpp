/*
 * Maps platform kinds to names and back, records opened addresses, finds the data directory and
 * keeps the device identity on disk. Loading the identity checks the stored file, moves an
 * unusable one aside under a time-stamped name and then writes a fresh one through a temporary
 * file. Failures there are reported rather than thrown on, and the caller still gets an identifier
 * for the session. The masking functions shorten identifiers before text is shown.
 */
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

#include <cstdio>
#include <ctime>
#include <iterator>

#include "engine/platform/log.h"
#include "engine/platform/utf8_text.h"

namespace vollary {
namespace {
// Both lookups scan this one table, so the two directions cannot disagree. A kind without a row
// here would be named "other" and could not be found by name.
constexpr std::array<std::pair<PlatformKind, std::string_view>, 13> kNames{{
    {PlatformKind::Android, "android"},
    {PlatformKind::IOS, "ios"},
    {PlatformKind::WP8, "wp8"},
    {PlatformKind::WinStoreArm, "winstore-arm"},
    {PlatformKind::WinStoreX86, "winstore-x86"},
    {PlatformKind::WinStoreX64, "winstore-x64"},
    {PlatformKind::BB10, "bb10"},
    {PlatformKind::Flash, "flash"},
    {PlatformKind::Linux, "linux"},
    {PlatformKind::WebGL, "webgl"},
    {PlatformKind::MacOS, "macos"},
    {PlatformKind::Windows, "windows"},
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
    // Android compilers define __linux__ too, so this test must stay ahead of the Linux one.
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
    // Recorded before the opener runs, so the address is listed even when no opener is set.
    opened_.push_back(url);
    if (opener_) opener_(url);
}

std::filesystem::path defaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the result would be a path
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vollary";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vollary";
    return std::filesystem::current_path() / ".vollary";
}

namespace {

namespace fs = std::filesystem;

// The line reaches stderr once either way: through the log's own echo, or directly when there is
// no log or its echo is off.
void say(Log* log, const std::string& line) {
    if (log) log->write(line);
    if (!log || !log->echo()) std::fprintf(stderr, "%s\n", line.c_str());
}

// Why these bytes cannot be an identifier, or empty when they can.
std::string unusableIdentity(const std::string& id) {
    if (id.empty()) return "it is empty";
    // Lengths are counted in bytes, and both 16 and 64 pass.
    if (id.size() < 16) return "it is shorter than 16 characters";
    if (id.size() > 64) return "it is longer than 64 characters";
    if (!isValidUtf8(id)) return "it is not valid UTF-8";
    // Unsigned, because the bytes of multi-byte UTF-8 characters could be negative as plain char
    // and would then fail the < 0x20 test.
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
    return {};
}

// Renames `file` to <file>.corrupt-<UTC time>[-n]; the new path, or empty with `error` set.
fs::path moveAside(const fs::path& file, std::string& error) {
    const std::string stamp = utcStamp();
    std::error_code ec;
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = file.string() + ".corrupt-" + stamp + (n == 0 ? "" : "-" + std::to_string(n));
        // A POSIX rename silently replaces an existing file, so a taken name is skipped to protect
        // an earlier set-aside copy. symlink_status does not follow links, so a dangling link also
        // counts as taken.
        if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
        fs::rename(file, aside, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
        return aside;
    }
    error = "no free name beside it";
    return {};
}

std::string newIdentity() {
    std::random_device rd;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    // 32 hex digits carry 4 random bits each, 128 in all, and the length lies within what
    // unusableIdentity accepts on the next start.
    for (int i = 0; i < 32; ++i) id += hex[rd() & 15];
    return id;
}

}  // namespace

std::string loadOrCreateDeviceId(const std::filesystem::path& dataDir, Log* log) {
    const auto file = dataDir / "device-id";
    std::error_code ec;
    // The link itself is examined, not its target: a dangling link counts as present and is moved
    // aside, while a link to a regular file is read below.
    const auto type = fs::symlink_status(file, ec).type();
    if (type != fs::file_type::not_found) {
        std::string why;
        if (fs::is_regular_file(file, ec)) {
            std::ifstream in(file, std::ios::binary);
            std::string id((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.bad()) {
                // One trailing line break, as an editor leaves it, in either convention.
                while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
                why = unusableIdentity(id);
                if (why.empty()) return id;
            } else {
                why = "it cannot be read";
            }
        } else {
            why = fs::is_directory(file, ec) ? "it is a folder" : "it is not a regular file";
        }
        // The old identity may still be the player's ranking identity: it is kept beside, never lost.
        std::string error;
        const fs::path aside = moveAside(file, error);
        const std::string id = newIdentity();
        // With the old file still in place, returning here skips the write below, whose rename
        // would replace it.
        if (aside.empty()) {
            say(log, "Device identity: " + file.string() + " cannot be used (" + why + ") and cannot be moved aside (" +
                         error + "); using a new identity for this session only");
            return id;
        }
        say(log, "Device identity: " + file.string() + " could not be used (" + why + "); moved it to " +
                     aside.string() + " and made a new identity");
    }
    const std::string id = newIdentity();
    fs::create_directories(dataDir, ec);
    // Write beside and rename, so a crash never leaves half an identifier.
    const auto tmp = dataDir / "device-id.tmp";
    // At this point ec holds the outcome of create_directories, which reports no error when the
    // folder already exists.
    bool written = !ec;
    if (written) {
        std::ofstream out(tmp, std::ios::trunc);
        out << id << '\n';
        // Flushed before the stream is tested, so that a failure such as a full disk shows in its
        // state and not only at closing.
        out.flush();
        written = static_cast<bool>(out);
    }
    if (written) {
        fs::rename(tmp, file, ec);
        written = !ec;
    }
    // The identifier is returned even so, but the next start will not find it.
    if (!written) {
        fs::remove(tmp, ec);
        say(log, "Device identity: cannot write " + file.string() + "; using a new identity for this session only");
    }
    return id;
}

std::string maskIdentifier(std::string_view id) {
    // At most the first 4 characters, and never more than half, so a short identifier is not shown whole.
    const size_t keep = std::min<size_t>(4, id.size() / 2);
    // A 32-character identifier shows 4 characters, one of 6 shows 3, and a single character shows
    // only the asterisks.
    return std::string(id.substr(0, keep)) + (id.empty() ? "" : "****");
}

std::string maskInText(std::string text, std::string_view id) {
    // An empty search string matches at every position, so it must not reach the loop.
    if (id.empty()) return text;
    const std::string mask = maskIdentifier(id);
    // The search resumes behind the inserted mask, since a mask can itself contain the identifier:
    // "*" becomes "****", and rescanning that would never end.
    for (size_t pos = text.find(id); pos != std::string::npos; pos = text.find(id, pos + mask.size()))
        text.replace(pos, id.size(), mask);
    return text;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace vollary
