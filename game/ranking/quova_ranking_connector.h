#pragma once
// The game's only network client: registers the nickname, sends scores, downloads the global,
// daily and weekly rankings, and keeps the two synchronisation flags in the stored settings so
// that what the server has not confirmed is sent again later (Sync).
//
// Every request is a GET polled once per frame as a routine; its reply is handled on the main
// thread in the frame it completes. Nothing here waits.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/net/json_reader.h"
#include "engine/platform/platform.h"
#include "engine/scene/component.h"
#include "game/ranking/ranking_entry.h"
#include "game/ranking/ranking_exceptions.h"

namespace vollary {

class StoredSettings;

class QuovaRankingConnector : public Component {
public:
    // Path prefixes of the server's operations; the game number follows them.
    static constexpr const char* globalURLsuffix = "/game/ranking/global/";
    static constexpr const char* dailyURLsuffix = "/game/ranking/day/";
    static constexpr const char* weeklyURLsuffix = "/game/ranking/week/";
    static constexpr const char* setScoreURLsuffix = "/game/score/";
    static constexpr const char* setNameURLsuffix = "/user/name/";

    // The tag of the client's object, by which every scene finds it.
    static constexpr const char* kTag = "QuovaRankingConnector";

    using ResponseDelegate = void (QuovaRankingConnector::*)(const std::string& result);
    using RankingResponseDelegate = void (QuovaRankingConnector::*)(const std::string& result,
                                                                    const std::shared_ptr<RankingObserver>& obs);
    // Query pairs in the order they were added; an absent value leaves its pair out.
    using QueryPairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

    QuovaRankingConnector();
    ~QuovaRankingConnector() override;

    void onCreate() override;
    void onFrame() override;
    void onDestroy() override;

    // Registers `name` as the nickname of this device. `then` runs once the request has ended (a
    // reply handled, or an error), so what depends on the new name can wait for it.
    void SetUserName(const std::string& name, std::function<void()> then = {});
    // Sends one result. No mode (absent) leaves the "mode" pair out of the query.
    void SendScore(int score, const std::string& name, const std::optional<std::string>& mode, bool death,
                   const std::string& stage);
    // Fetch a ranking into obs, which the caller creates in REQUEST and polls.
    void DownloadGlobalRanking(std::shared_ptr<RankingObserver> obs);
    void DownloadDailyRanking(std::shared_ptr<RankingObserver> obs);
    void DownloadWeeklyRanking(std::shared_ptr<RankingObserver> obs);

    // Both stored flags are non-zero. Needs no client: callers pass the engine's settings.
    static bool IsSynchronized(const StoredSettings& settings);
    // Resends what the stored flags say the server has not confirmed.
    void Sync(int score, const std::string& name);

    static std::string buildQueryString(const QueryPairs& pairs);
    static std::string getCurrentPlatformCode(PlatformKind platform);

private:
    friend struct QuovaRankingConnectorTestAccess;

    void SetUserNameResponseDelegate(const std::string& result);
    void SendScoreDelegate(const std::string& result);
    void RankingDelegate(const std::string& result, const std::shared_ptr<RankingObserver>& obs);

    // The request routine, in its two forms.
    void request(const std::string& url, ResponseDelegate handler, std::function<void()> then = {});
    void request(const std::string& url, std::shared_ptr<RankingObserver> obs, RankingResponseDelegate handler);
    void download(const char* suffix, std::shared_ptr<RankingObserver> obs);

    static JsonNode MakeJsonFromResponse(const std::string& response);
    static std::vector<RankingEntry> parseRanking(const JsonNode& json);

    void raiseWriteSyncFlags();
    void log(std::string_view line);

    std::string name;
    int score = 0;
    std::string mode = "";  // "" also for a score sent without a mode
    bool death = true;
    std::string stage = "";
    int isNameSynchronized = 1;
    int isScoreSynchronized = 1;
    bool writeSyncFlagsOnUpdate = false;
    // The frame in which writeSyncFlagsOnUpdate was raised while it was clear: the flags are written
    // in a later one.
    uint64_t syncFlagsRaisedInFrame = 0;

    // Replies that arrive after the client is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    VOLLARY_COMPONENT(QuovaRankingConnector, name, score, mode, death, stage, isNameSynchronized, isScoreSynchronized,
                      writeSyncFlagsOnUpdate, syncFlagsRaisedInFrame)
};

}  // namespace vollary
