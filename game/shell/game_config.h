#pragma once
// Static holders read across the game: build configuration, device identity, the scene list and
// the adventure hand-over. They live for the whole process.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/platform.h"
#include "engine/scene/component.h"

namespace vollary {

struct AndroidStoreFlavour {
    static constexpr int GOOGLE_PLAY = 1;
    static constexpr int SAMSUNG_APPS = 2;
    static constexpr int AMAZON_KINDLE = 3;
};

class GameConfig {
public:
    GameConfig() = default;

    static constexpr int idGame = 1;
    static constexpr bool debug = false;
    static constexpr int androidStoreFlavour = AndroidStoreFlavour::GOOGLE_PLAY;
    static constexpr const char* version = "1.6";
    static constexpr bool useRankingSystem = true;

    // Base address of the ranking server, without a trailing slash: the override when one is set
    // (--ranking-url), else VOLLARY_RANKING_URL from the environment, else the production address.
    static std::string baseURL();
    static void setBaseURLOverride(std::string url);
    static void clearBaseURLOverride();
    static constexpr std::string_view productionBaseURL() { return _baseURL_production; }
    static constexpr std::string_view developmentBaseURL() { return _baseURL_development; }

private:
    // Until a hosted server exists, production is the local server's default address.
    static constexpr const char* _baseURL_production = "http://127.0.0.1:8642";
    static constexpr const char* _baseURL_development = "http://127.0.0.1:8643";
    static std::optional<std::string> override_;
};

struct GameStatus {
    // The player's token in every ranking request; empty until the update pump sets it.
    static std::string deviceUniqueIdentifier;
    // Android, iOS and Windows Phone 8.
    static bool isPlatformMobile(PlatformKind platform);
};

class ReadSceneNames : public Component {
public:
    static const std::array<std::string, 12> scenes;
    // Position of a scene in `scenes`; none for a scene outside the list.
    static std::optional<int> indexOf(std::string_view sceneName);
    VOLLARY_COMPONENT(ReadSceneNames)
};

struct AdventureInfo {
    // The adventure level just completed whose successor the start menu should open; empty for none.
    static std::string LevelThatWantsNextToBeLaunched;
};

}  // namespace vollary
