/*
 * Serves the ranking API over HTTP by checking each request, calling the storage and turning the
 * outcome into JSON. Score posts are first offered to quick() on the loop thread, which hands them
 * to a store that writes in the background; what it declines goes through handle() and route() on
 * a worker. Both ways share scoreRequest() for the checks, failureReply() for errors and
 * finished() for headers and logging, so a client gets the same answers either way. Bad input is
 * thrown as BadRequest and becomes a 400.
 */
#include "server/ranking_server.h"

#include <nlohmann/json.hpp>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/platform/platform.h"
#include "server/cores.h"
#include "server/request_checks.h"

namespace vollary::server {
namespace {

using nlohmann::json;

// A refusal carries a short reason beside the status; the client reads only "status".
struct BadRequest {
    // Sent to the client as "error", so it should hold no internal detail.
    std::string reason;
};

HttpResponse reply(int status, const json& body) {
    HttpResponse res;
    res.status = status;
    // With replace, invalid UTF-8 in a string becomes the replacement character; the default
    // handler would throw and lose the whole reply.
    res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return res;
}

HttpResponse refuse(int status, const std::string& reason) {
    return reply(status, json{{"status", -1}, {"error", reason}});
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Throws for text that is no game number and for a number not in games, so an empty set refuses
// every game.
int knownGame(const std::string& text, const std::set<int>& games) {
    const auto game = parseGameNumber(text);
    if (!game || !games.count(*game)) throw BadRequest{"unknown game"};
    return *game;
}

std::string requiredToken(std::optional<std::string> token) {
    if (!token) throw BadRequest{"missing token"};
    if (!isValidToken(*token)) throw BadRequest{"bad token"};
    return std::move(*token);
}

// A missing parameter gives an empty optional, while one that is present but invalid throws.
// Callers can thus tell "not given" from "wrong".
std::optional<std::string> optionalText(const HttpRequest& req, const char* key, std::size_t maxLength) {
    auto value = req.param(key);
    if (value && !isValidText(*value, maxLength)) throw BadRequest{std::string("bad ") + key};
    return value;
}

// Each prefix ends in a slash, so "/game/score" alone matches none of them and gets 404.
constexpr std::string_view kNamePrefix = "/user/name/";
constexpr std::string_view kScorePrefix = "/game/score/";
constexpr std::string_view kRankingPrefix = "/game/ranking/";

// The token of a request, wherever it sits, for masking it in log lines.
std::string tokenOf(const HttpRequest& req) {
    // The query is looked at first, then the part after the game number in a name path. An empty
    // result means there is nothing to mask.
    if (auto token = req.param("token")) return *token;
    if (startsWith(req.path, kNamePrefix)) {
        const auto slash = req.path.find('/', kNamePrefix.size());
        if (slash != std::string::npos) return req.path.substr(slash + 1);
    }
    return {};
}

void writeLine(const ServerOptions& options, const std::string& line) {
    if (options.log) {
        // Called without the lock below, from the loop thread, the workers or the thread that
        // completes a background write, so a supplied log function must cope with concurrent
        // calls.
        options.log(line);
        return;
    }
    static std::mutex stderrMutex;
    std::lock_guard lock(stderrMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The reply to a request that failed.
HttpResponse failureReply(const ServerOptions& options, const HttpRequest& req, std::exception_ptr failure) {
    try {
        // Rethrowing lets the type choose the reply. The first matching handler wins, so the
        // specific types must stay ahead of std::exception. Details of storage and internal errors
        // go only to the log, with the token masked; the client gets a fixed reason.
        std::rethrow_exception(failure);
    } catch (const BadRequest& bad) {
        return refuse(400, bad.reason);
    } catch (const StorageUnavailable& e) {
        // The store is down or out of reach: the client keeps its value unconfirmed and sends it again.
        writeLine(options, "ranking server: " + req.method + " " + maskInText(req.path, tokenOf(req)) +
                               " unavailable: " + maskInText(e.what(), tokenOf(req)));
        return refuse(503, "storage unavailable");
    } catch (const std::exception& e) {
        writeLine(options, "ranking server: " + req.method + " " + maskInText(req.path, tokenOf(req)) +
                               " failed: " + maskInText(e.what(), tokenOf(req)));
        return refuse(500, "internal error");
    } catch (...) {
        return refuse(500, "internal error");
    }
}

// What every reply gets before it goes out: the origin headers, and its log line.
HttpResponse finished(const ServerOptions& options, const HttpRequest& req, HttpResponse res) {
    if (!options.allowedOrigins.empty()) {
        // Only the listed origins may read replies in a browser; caches must keep the answers apart.
        res.headers.emplace_back("Vary", "Origin");
        // Header names are stored in lower case, so the lookup must use lower case too.
        const auto origin = req.header("origin");
        if (origin && options.allowedOrigins.count(*origin))
            res.headers.emplace_back("Access-Control-Allow-Origin", *origin);
    }
    if (options.logRequests) {
        const std::string token = tokenOf(req);
        std::string line = req.method + " " + maskInText(req.path, token);
        // A token from the query is not part of the path, so it is added here in masked form; one
        // from a name path was already masked in the line above.
        if (!token.empty() && req.param("token")) line += " token=" + maskIdentifier(token);
        line += " " + std::to_string(res.status);
        writeLine(options, line);
    }
    return res;
}

json rankingJson(const RankingView& view) {
    json rows = json::array();
    for (const auto& r : view.rows)
        rows.push_back(json{{"position", r.position}, {"name", r.name}, {"points", r.points}, {"os", r.os}});
    return json{{"status", 0}, {"ranking", std::move(rows)}, {"my_position", view.myPosition}};
}

}  // namespace

RankingServer::RankingServer(RankingStorage& storage, ServerOptions options)
    : storage_(storage),
      options_(std::move(options)) {
    // Defaults are filled in before replyOptions_ is copied below, so both copies agree.
    if (!options_.clock) options_.clock = systemClock();
    if (options_.threads <= 0) {
        // hardware_concurrency() may return 0 when the count is unknown, and the minimum of 8
        // covers that. 4 cores give 8 threads, 16 give 32.
        const unsigned cores = std::thread::hardware_concurrency();
        options_.threads = static_cast<int>(std::max(8u, 2 * cores));
    }
    HttpServerOptions http;
    http.host = options_.host;
    http.port = options_.port;
    http.threads = options_.threads;
    http.requestTimeout = options_.requestTimeout;
    http.idleTimeout = options_.idleTimeout;
    http.maxConnections = options_.maxConnections;
    http.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
    // Refusals made before any route sees the request are one JSON object too.
    http.refusal = [](int status, const std::string& reason) { return refuse(status, reason); };
    // This callback and the handler below capture this, so the HTTP server's threads must have
    // ended before the object's members go.
    http.quick = [this](HttpRequest& req, HttpReply& respond) { return quick(req, respond); };
    // The loop answers posts: it keeps off the core the store's background work may take.
    http.loopStarted = [] { cores::forAnswers(); };
    // A shared copy for replies to background writes, which may finish after this server is
    // destroyed.
    replyOptions_ = std::make_shared<const ServerOptions>(options_);
    http_ = std::make_unique<HttpServer>(std::move(http), [this](const HttpRequest& req) { return handle(req); });
}

// Waits for the HTTP threads while the members they use still exist.
RankingServer::~RankingServer() { stop(); }

void RankingServer::write(const std::string& line) { writeLine(options_, line); }

// The worker's way through: whatever route() throws becomes a reply here, so refused and failed
// requests are also logged and get the origin headers.
HttpResponse RankingServer::handle(const HttpRequest& req) {
    HttpResponse res;
    try {
        res = route(req);
    } catch (...) {
        res = failureReply(options_, req, std::current_exception());
    }
    return finished(options_, req, std::move(res));
}

// Returning false leaves the request to a worker, so req and respond must still be intact then;
// they are moved from only once the post is certain to be taken.
bool RankingServer::quick(HttpRequest& req, HttpReply& respond) {
    // A score post only waits for the store's writer, which answers it when its batch is committed; the
    // rest runs on the workers (reads of a remote store block).
    if (!storage_.writesInBackground() || req.method != "GET" || !startsWith(req.path, kScorePrefix)) return false;
    std::optional<ScoreRecord> record;
    try {
        record = scoreRequest(req);
    } catch (...) {
        // Bad input is answered at once on the loop thread, since it needs no storage.
        respond(finished(options_, req, failureReply(options_, req, std::current_exception())));
        return true;
    }
    // The path has a further slash; route() will parse it again and answer 404.
    if (!record) return false;
    // The reply may come after this object is gone, so it keeps what it needs.
    auto held = std::make_shared<HttpRequest>(std::move(req));
    storage_.recordScoreInBackground(
        *record, [options = replyOptions_, held, respond = std::move(respond)](std::exception_ptr failure) {
            // A null failure means the score was stored. The callback uses only its captures,
            // never this.
            respond(finished(*options, *held,
                             failure ? failureReply(*options, *held, failure) : reply(200, json{{"status", 0}})));
        });
    return true;
}

// Returns an empty optional when the path is not a score path, and throws BadRequest when a value
// is wrong. "/game/score/3/x" leaves "3/x" after the prefix and so is a 404, while
// "/game/score/abc" is a 400.
std::optional<ScoreRecord> RankingServer::scoreRequest(const HttpRequest& req) {
    const std::string game = req.path.substr(kScorePrefix.size());
    if (game.find('/') != std::string::npos) return std::nullopt;
    ScoreRecord r;
    r.game = knownGame(game, options_.games);
    r.token = requiredToken(req.param("token"));
    const auto points = req.param("points");
    if (!points) throw BadRequest{"missing points"};
    const auto value = parsePoints(*points);
    if (!value) throw BadRequest{"points must be a whole number from 0 to 1000000000"};
    r.points = *value;
    r.name = optionalText(req, "name", kMaxNameLength);
    r.os = optionalText(req, "os", kMaxOsLength);
    r.mode = optionalText(req, "mode", kMaxModeLength);
    if (const auto dead = req.param("dead")) {
        const auto flag = parseDeadFlag(*dead);
        if (!flag) throw BadRequest{"bad dead"};
        r.dead = *flag;
    }
    // Stage is the one text whose absence is stored as an empty string; name, os and mode stay
    // absent.
    r.stage = optionalText(req, "stage", kMaxStageLength).value_or("");
    // The time is taken while the request is checked, so a post just before midnight UTC counts
    // for that day even if it is written later.
    r.at = options_.clock();
    return r;
}

// Picks the route by prefix. Wrong path shapes return 404 directly, while bad values throw and are
// turned into 400 by handle().
HttpResponse RankingServer::route(const HttpRequest& req) {
    const std::string& path = req.path;
    if (req.method != "GET") {
        // A known path with another method gets 405, anything else 404.
        const bool known = startsWith(path, kNamePrefix) || startsWith(path, kScorePrefix) ||
                           startsWith(path, kRankingPrefix) || path == "/health";
        return known ? refuse(405, "only GET is served") : refuse(404, "unknown path");
    }

    if (startsWith(path, kNamePrefix)) {
        // /user/name/{game}/{token}: the token is everything after the game number.
        const std::string rest = path.substr(kNamePrefix.size());
        // For "/user/name/3/abc" rest is "3/abc": the first slash splits it into game "3" and
        // token "abc".
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return refuse(404, "unknown path");
        const int game = knownGame(rest.substr(0, slash), options_.games);
        const std::string token = requiredToken(rest.substr(slash + 1));
        const auto name = optionalText(req, "name", kMaxNameLength);
        if (!name) throw BadRequest{"missing name"};
        storage_.setName(game, token, *name);
        return reply(200, json{{"status", 0}});
    }

    if (startsWith(path, kScorePrefix)) {
        const auto record = scoreRequest(req);
        if (!record) return refuse(404, "unknown path");
        // Reached when quick() declined, as with a store that does not write in the background.
        // The worker waits here, and a failure arrives as an exception.
        storage_.recordScore(*record);
        return reply(200, json{{"status", 0}});
    }

    if (startsWith(path, kRankingPrefix)) {
        const std::string rest = path.substr(kRankingPrefix.size());
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return refuse(404, "unknown path");
        // "/game/ranking/day/3" splits into board "day" and game "3". An unknown board counts as a
        // wrong path, 404, but an unknown game as a bad value, 400.
        const auto board = boardFromName(rest.substr(0, slash));
        const std::string game = rest.substr(slash + 1);
        if (!board || game.find('/') != std::string::npos) return refuse(404, "unknown path");
        const int gameNumber = knownGame(game, options_.games);
        const std::string token = requiredToken(req.param("token"));
        return reply(200, rankingJson(storage_.ranking(gameNumber, *board, options_.clock(), token)));
    }

    if (path == "/health") {
        // Caught here so that any standard exception gives 503; left to handle(), some would come
        // out as 500.
        try {
            storage_.checkHealth();
        } catch (const std::exception& e) {
            write(std::string("ranking server: health check failed: ") + e.what());
            return refuse(503, "store unavailable");
        }
        return reply(200, json{{"status", 0}});
    }
    return refuse(404, "unknown path");
}

int RankingServer::start() {
    // A port of 0 means not started. A second call returns the bound port without binding again,
    // and a start that throws leaves 0, so it can be tried again.
    if (port_ != 0) return port_;
    port_ = http_->start();
    return port_;
}

void RankingServer::stop() { http_->stop(); }

}  // namespace vollary::server
