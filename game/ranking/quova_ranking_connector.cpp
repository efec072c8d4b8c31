/*
 * Sends the name and score and fetches rankings over HTTP, remembering across runs what the server
 * has confirmed. A public call builds a URL and starts a routine that polls the request, then
 * passes the reply to a handler on this object. The name and score handlers turn the status into a
 * flag and ask onFrame to store it; the ranking handler fills the caller's observer. Sync and
 * IsSynchronized read the stored flags rather than the members, so they see a change only after
 * onFrame has written it.
 */
#include "game/ranking/quova_ranking_connector.h"

#include <algorithm>

#include "engine/net/http_client.h"
#include "engine/net/url_encoding.h"
#include "engine/platform/utf8_text.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/settings/stored_settings.h"
#include "game/shell/game_config.h"
#include "game/shell/settings_keys.h"

namespace vollary {

namespace {

// The device identifier never reaches the log whole: neither raw (query) nor percent-encoded (path).
std::string maskDeviceId(std::string text) {
    const std::string& id = GameStatus::deviceUniqueIdentifier;
    // With no identifier there is nothing to search for, and the text passes unchanged.
    if (id.empty()) return text;
    return maskInText(maskInText(std::move(text), id), percentEncode(id));
}

// With game number 3, the suffix "/user/name/" gives the base URL followed by "/user/name/3".
std::string gamePath(const char* suffix) { return GameConfig::baseURL() + suffix + std::to_string(GameConfig::idGame); }

}  // namespace

QuovaRankingConnector::QuovaRankingConnector() = default;

QuovaRankingConnector::~QuovaRankingConnector() { *alive_ = false; }

// The object outlives scene changes, so running requests and flags not yet written are not lost
// with the scene that started them.
void QuovaRankingConnector::onCreate() { object().keepAcrossScenes(); }

// Clears the flag before the destructor does, so a reply that completes between the two is dropped
// as well.
void QuovaRankingConnector::onDestroy() { *alive_ = false; }

void QuovaRankingConnector::log(std::string_view line) { engine().log().write(maskDeviceId(std::string(line))); }

void QuovaRankingConnector::raiseWriteSyncFlags() {
    // The frame of the oldest change not yet written: a later change rides along with it, so no
    // change waits more than one frame.
    if (!writeSyncFlagsOnUpdate) syncFlagsRaisedInFrame = engine().time().frame;
    writeSyncFlagsOnUpdate = true;
}

void QuovaRankingConnector::onFrame() {
    if (!writeSyncFlagsOnUpdate) return;
    // A change reaches the stored settings in the frame after it was made, never in the same one.
    if (engine().time().frame <= syncFlagsRaisedInFrame) return;
    log("Writing synchronization state to stored settings: nickSynchronized " + std::to_string(isNameSynchronized) +
        ", scoreSynchronized " + std::to_string(isScoreSynchronized));
    StoredSettings& settings = engine().settings();
    settings.setInt(keys::NickSynchronized, isNameSynchronized);
    settings.setInt(keys::ScoreSynchronized, isScoreSynchronized);
    writeSyncFlagsOnUpdate = false;
}

// ---- Requests --------------------------------------------------------------------------

void QuovaRankingConnector::SetUserName(const std::string& nickname, std::function<void()> then) {
    name = nickname;
    // The flag falls to 0 before the request starts. Once onFrame has stored that, a send that
    // fails or is cut short by closing the game is still picked up by a later Sync.
    isNameSynchronized = 0;
    raiseWriteSyncFlags();
    const QueryPairs query{{"name", nickname}};
    // The identifier is one path segment: encoded so that no character of it can change the path.
    const std::string url = gamePath(setNameURLsuffix) + "/" + percentEncode(GameStatus::deviceUniqueIdentifier) + "?" +
                            buildQueryString(query);
    request(url, &QuovaRankingConnector::SetUserNameResponseDelegate, std::move(then));
}

void QuovaRankingConnector::SendScore(int points, const std::string& nickname,
                                      const std::optional<std::string>& gameMode, bool dead,
                                      const std::string& gameStage) {
    score = points;
    name = nickname;
    // The member can't tell an absent mode from an empty one; the query below uses gameMode
    // itself, which can.
    mode = gameMode.value_or("");
    death = dead;
    stage = gameStage;
    isScoreSynchronized = 0;
    raiseWriteSyncFlags();
    const QueryPairs query{
        {"token", GameStatus::deviceUniqueIdentifier},
        {"name", nickname},
        {"points", std::to_string(points)},
        {"os", getCurrentPlatformCode(engine().platform().kind())},
        {"mode", gameMode},
        {"dead", dead ? "True" : "False"},
        {"stage", gameStage},
    };
    request(gamePath(setScoreURLsuffix) + "?" + buildQueryString(query), &QuovaRankingConnector::SendScoreDelegate);
}

void QuovaRankingConnector::download(const char* suffix, std::shared_ptr<RankingObserver> obs) {
    const QueryPairs query{{"token", GameStatus::deviceUniqueIdentifier}};
    request(gamePath(suffix) + "?" + buildQueryString(query), std::move(obs), &QuovaRankingConnector::RankingDelegate);
}

void QuovaRankingConnector::DownloadGlobalRanking(std::shared_ptr<RankingObserver> obs) {
    download(globalURLsuffix, std::move(obs));
}
void QuovaRankingConnector::DownloadDailyRanking(std::shared_ptr<RankingObserver> obs) {
    download(dailyURLsuffix, std::move(obs));
}
void QuovaRankingConnector::DownloadWeeklyRanking(std::shared_ptr<RankingObserver> obs) {
    download(weeklyURLsuffix, std::move(obs));
}

// The first step (log, start the GET) runs inside the call; the rest is polled once per frame.
void QuovaRankingConnector::request(const std::string& url, ResponseDelegate handler, std::function<void()> then) {
    log(url);
    auto req = engine().http().get(url);
    Engine* eng = &engine();
    // The routine can outlive this component, so it holds the flag weakly and uses the component
    // only after finding the flag still true.
    std::weak_ptr<bool> alive = alive_;
    eng->routines().start([this, req, handler, eng, alive, then = std::move(then)] {
        // Returning false keeps the routine polling on later frames; returning true ends it.
        if (!req->done()) return false;
        // Ends without running then, which may depend on things that went away with the client.
        if (auto a = alive.lock(); !a || !*a) return true;
        if (!req->error().empty()) {
            // A failed name or score request leaves its flag at the 0 set when it started.
            log("ERROR getting HTTP response: " + req->error());
        } else {
            log(req->body());
            try {
                (this->*handler)(req->body());
            } catch (const std::exception& e) {
                // Anything but a reply that is not JSON ends the handler before it raises the write.
                eng->log().write(maskDeviceId("Exception while handling ranking reply: " + exceptionFullText(e)));
            }
        }
        // Reached after a handled reply, a failed request and a handler that threw alike, so then
        // must not take success for granted.
        if (then) then();
        return true;
    });
}

void QuovaRankingConnector::request(const std::string& url, std::shared_ptr<RankingObserver> obs,
                                    RankingResponseDelegate handler) {
    log(url);
    auto req = engine().http().get(url);
    std::weak_ptr<bool> alive = alive_;
    // The captured obs keeps the observer alive until the request ends, even if the caller has let
    // go of it.
    engine().routines().start([this, req, obs, handler, alive] {
        if (!req->done()) return false;
        if (auto a = alive.lock(); !a || !*a) return true;
        if (!req->error().empty()) {
            log("ERROR getting HTTP response: " + req->error());
            // Without this a caller polling the observer would wait on a request that has already
            // failed.
            if (obs) obs->State = RankingObserver::ERROR;
            return true;
        }
        // The handler needs no try block here, because RankingDelegate turns a std::exception into
        // the ERROR state itself.
        log(req->body());
        (this->*handler)(req->body(), obs);
        return true;
    });
}

// ---- Reply handlers ----------------------------------------------------------------------

void QuovaRankingConnector::SetUserNameResponseDelegate(const std::string& result) {
    try {
        const JsonNode json = MakeJsonFromResponse(result);
        // A status of 0 or more confirms the name; -1 leaves it to be sent again. If reading the
        // status throws, the assignment doesn't happen.
        isNameSynchronized = json["status"].asInt() >= 0 ? 1 : 0;
    } catch (const BadJsonException& e) {
        log("Catched exception: " + e.fullText());
        isNameSynchronized = 0;
    }
    // Raised for a refusal too, so the stored flag follows the member whichever way the reply
    // went.
    raiseWriteSyncFlags();
}

void QuovaRankingConnector::SendScoreDelegate(const std::string& result) {
    try {
        const JsonNode json = MakeJsonFromResponse(result);
        // The same rule as for the name: 0 or 3 confirms the score, -1 keeps it due for Sync.
        isScoreSynchronized = json["status"].asInt() >= 0 ? 1 : 0;
    } catch (const BadJsonException& e) {
        log("Catched exception: " + e.fullText());
        isScoreSynchronized = 0;
    }
    raiseWriteSyncFlags();
}

void QuovaRankingConnector::RankingDelegate(const std::string& result, const std::shared_ptr<RankingObserver>& obs) {
    try {
        const JsonNode json = MakeJsonFromResponse(result);
        // Parsed into a local first, so a reply that fails halfway leaves obs->ranking as it was.
        auto rows = parseRanking(json);
        if (obs) {
            obs->ranking = std::move(rows);
            // Set after the rows are in place, so DONE means that the ranking can be read.
            obs->State = RankingObserver::DONE;
        }
    } catch (const std::exception& e) {
        log("Catched exception:\n" + exceptionFullText(e));
        if (obs) obs->State = RankingObserver::ERROR;
    }
}

// ---- Reply parsing -----------------------------------------------------------------------

JsonNode QuovaRankingConnector::MakeJsonFromResponse(const std::string& response) {
    // JsonReadError from the reader passes through unchanged.
    auto json = JsonNode::parse(response);
    // An empty parse result becomes an exception, so callers get either a usable node or a throw.
    if (!json) throw BadJsonException("JSon parser returns null with: " + response);
    return *json;
}

std::vector<RankingEntry> QuovaRankingConnector::parseRanking(const JsonNode& json) {
    const auto rows = json["ranking"].asArray();
    const int myPosition = json["my_position"].asInt();
    // A missing or mistyped list is an error, while an empty array is a valid ranking with no
    // rows.
    if (!rows) throw std::runtime_error("\"ranking\" is not an array");
    std::vector<RankingEntry> out;
    // The server decides how many rows come, so the reservation is capped by the same limit as the
    // loop.
    out.reserve(std::min(rows->size(), kMaxRankingRows));
    for (const JsonNode& row : *rows) {
        // Keeps the first rows in the order of the reply and ignores the remainder.
        if (out.size() == kMaxRankingRows) break;
        RankingEntry entry;
        entry.position = row["position"].asInt();
        entry.name = std::string(utf8Prefix(row["name"].asText(), kMaxNameCharacters));
        // A float holds whole numbers exactly up to 16777216; larger points may be rounded.
        entry.score = static_cast<float>(row["points"].asInt());
        entry.platform = std::string(utf8Prefix(row["os"].asText(), kMaxNameCharacters));
        // The player's row is found by position, not by name: with my_position 7, a row at
        // position 7 is marked.
        entry.me = entry.position == myPosition;
        out.push_back(std::move(entry));
    }
    return out;
}

// ---- Synchronisation ---------------------------------------------------------------------

bool QuovaRankingConnector::IsSynchronized(const StoredSettings& settings) {
    // A flag that was never stored reads as 0, so a new installation counts as not synchronized.
    return settings.getInt(keys::ScoreSynchronized, 0) != 0 && settings.getInt(keys::NickSynchronized, 0) != 0;
}

// Checks the name and the score separately, so one call can start two requests, one, or none.
void QuovaRankingConnector::Sync(int points, const std::string& nickname) {
    const StoredSettings& settings = engine().settings();
    if (settings.getInt(keys::NickSynchronized, 0) == 0) SetUserName(nickname);
    // The stored settings keep only the flag, not the details of the run, so a resent score goes
    // out without a mode, as dead and with an empty stage.
    if (settings.getInt(keys::ScoreSynchronized, 0) == 0) SendScore(points, nickname, std::nullopt, true, "");
}

// ---- Helpers -----------------------------------------------------------------------------

std::string QuovaRankingConnector::buildQueryString(const QueryPairs& pairs) {
    std::string out;
    bool first = true;
    for (const auto& [key, value] : pairs) {
        // Skipped before the separator is added, so no stray '&' appears: token 7, an absent mode
        // and dead True give "token=7&dead=True". A value that is present but empty still gives
        // "stage=".
        if (!value) continue;
        if (!first) out += '&';
        first = false;
        out += percentEncode(key);
        out += '=';
        out += percentEncode(*value);
    }
    return out;
}

std::string QuovaRankingConnector::getCurrentPlatformCode(PlatformKind platform) {
    switch (platform) {
        case PlatformKind::Android:
            return "android";
        case PlatformKind::BB10:
            return "bb10";
        case PlatformKind::Flash:
            return "flash";
        case PlatformKind::IOS:
            return "ios";
        case PlatformKind::Linux:
            return "linux";
        // The three processor variants share one code, so the server sees them as a single
        // platform.
        case PlatformKind::WinStoreArm:
        case PlatformKind::WinStoreX64:
        case PlatformKind::WinStoreX86:
            return "windows8";
        case PlatformKind::WP8:
            return "windowsphone8";
        case PlatformKind::WebGL:
            return "webGLplayer";
        case PlatformKind::MacOS:
            return "macos";
        case PlatformKind::Windows:
            return "windows";
        case PlatformKind::Other:
            break;
    }
    // Other ends here, as does any value without a case above.
    return "undefined";
}

}  // namespace vollary
