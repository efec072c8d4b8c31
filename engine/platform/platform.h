#pragma once
// Device and application services: which platform we believe we run on, the screen,
// opening addresses, quitting, the data directory and the device identity.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

enum class PlatformKind {
    Android,
    IOS,
    WP8,
    WinStoreArm,
    WinStoreX86,
    WinStoreX64,
    BB10,
    Flash,
    Linux,
    WebGL,
    MacOS,
    Windows,
    Other
};

// Names as the runner's --platform option spells them.
std::string_view platformName(PlatformKind kind);
std::optional<PlatformKind> platformFromName(std::string_view name);
// The platform this build really runs on.
PlatformKind nativePlatform();

enum class Orientation { Portrait, Landscape };

class Platform {
public:
    PlatformKind kind() const { return kind_; }
    void setKind(PlatformKind k) { kind_ = k; }

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void setScreenSize(int w, int h) {
        width_ = w;
        height_ = h;
    }
    // Wider than high is landscape, else portrait.
    Orientation orientation() const { return width_ > height_ ? Orientation::Landscape : Orientation::Portrait; }
    float dpi() const { return dpi_; }
    void setDpi(float d) { dpi_ = d; }

    // Opening an address is recorded always; a real opener (browser) is used only when set.
    void openAddress(const std::string& url);
    const std::vector<std::string>& openedAddresses() const { return opened_; }
    using Opener = void (*)(const std::string&);
    void setOpener(Opener opener) { opener_ = opener; }

    // Asks the program to show a replay (the file's bytes) in place of the game for a while. The
    // empty text when it will; else one line saying why not (a program that cannot show one, a
    // file it refuses).
    using ReplayWatcher = std::function<std::string(const std::string& replay)>;
    void setReplayWatcher(ReplayWatcher watcher) { watcher_ = std::move(watcher); }
    std::string watchReplay(const std::string& replay) {
        return watcher_ ? watcher_(replay) : std::string("this program cannot show replays");
    }

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    const std::string& deviceId() const { return deviceId_; }
    void setDeviceId(std::string id) { deviceId_ = std::move(id); }

    // Whether the game fills the screen. A window follows a change before its next frame (and F11 or
    // Alt+Enter there change it too); headless it is only this flag.
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on) { fullscreen_ = on; }

    // Debug readouts (a touch counter and the like) are for developers: off unless asked for.
    bool debugReadouts() const { return debugReadouts_; }
    void setDebugReadouts(bool on) { debugReadouts_ = on; }

private:
    PlatformKind kind_ = nativePlatform();
    int width_ = 1080, height_ = 1920;
    float dpi_ = 160.f;
    std::vector<std::string> opened_;
    Opener opener_ = nullptr;
    ReplayWatcher watcher_;
    bool quitRequested_ = false;
    std::string deviceId_;
    bool debugReadouts_ = false;
    bool fullscreen_ = false;
};

// The stored-settings keys under which a window keeps its size (window pixels, outside fullscreen)
// and whether it fills the screen, so the next start opens it as it was left.
namespace window_keys {
inline constexpr std::string_view Width = "Window width";
inline constexpr std::string_view Height = "Window height";
inline constexpr std::string_view Fullscreen = "Fullscreen";
}  // namespace window_keys

// "20261223T174330Z": the suffix of a file (or stored item) moved aside, in UTC.
std::string utcStamp();

// $XDG_DATA_HOME/vollary, else ~/.local/share/vollary.
std::filesystem::path defaultDataDir();

class Log;

// Reads the device identifier kept in dataDir, creating a random one on first use. It is never
// derived from hardware. A trailing line break is not part of it. A file that cannot serve as one
// (empty, under 16 or over 64 bytes, a control character, invalid UTF-8, a folder) is moved aside to
// device-id.corrupt-<UTC time> and a new identifier made, each said in one line to `log` (and to
// stderr when the log does not echo). When nothing can be written the identifier lives for this
// session only, and that is said too.
std::string loadOrCreateDeviceId(const std::filesystem::path& dataDir, Log* log = nullptr);

// Masks an identifier for logs: at most its first 4 characters survive.
std::string maskIdentifier(std::string_view id);
// Replaces every occurrence of id in text by its mask.
std::string maskInText(std::string text, std::string_view id);

}  // namespace vollary
