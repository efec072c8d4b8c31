/*
 * Defines the shared static values and the lookups on them: the ranking address, the mobile
 * platform test and the scene list.
 */
#include "game/shell/game_config.h"

#include <cstdlib>

namespace vollary {

std::optional<std::string> GameConfig::override_;
std::string GameStatus::deviceUniqueIdentifier;
std::string AdventureInfo::LevelThatWantsNextToBeLaunched;

// The order matters, as indexOf returns the position: "StartMenu" is 0 and "1-1" is 3.
const std::array<std::string, 12> ReadSceneNames::scenes = {"StartMenu", "Zintaro", "Aventura", "1-1", "1-2", "1-3",
                                                            "1-4",       "1-5",     "1-6",      "1-7", "1-8", "1-9"};

namespace {
// Removes every slash at the end, so "host//" becomes "host" and a path can be appended with one
// slash.
std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}
}  // namespace

std::string GameConfig::baseURL() {
    if (override_) return *override_;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("VOLLARY_RANKING_URL"); env && *env) return withoutTrailingSlash(env);
    return _baseURL_production;
}

void GameConfig::setBaseURLOverride(std::string url) { override_ = withoutTrailingSlash(std::move(url)); }
void GameConfig::clearBaseURLOverride() { override_.reset(); }

bool GameStatus::isPlatformMobile(PlatformKind p) {
    return p == PlatformKind::Android || p == PlatformKind::IOS || p == PlatformKind::WP8;
}

// Compares whole names exactly, so "1-10" gives none.
std::optional<int> ReadSceneNames::indexOf(std::string_view sceneName) {
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == sceneName) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace vollary
