#include "server/ranking_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/platform/platform.h"
#include "server/request_checks.h"

namespace vollary::server {
namespace {

using nlohmann::json;

// Keep-alive connections each hold a request thread, so they get a generous request budget but a short
// idle time.
constexpr std::size_t kKeepAliveRequests = 10000;
constexpr time_t kKeepAliveSeconds = 5;

// A refusal carries a short reason beside the status; the client reads only "status".
struct BadRequest {
    std::string reason;
};

void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& reason) {
    reply(res, status, json{{"status", -1}, {"error", reason}});
}

// The first value of a query key, when the key is present.
std::optional<std::string> param(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return std::nullopt;
    return req.get_param_value(key);
}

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

std::optional<std::string> optionalText(const httplib::Request& req, const char* key, std::size_t maxLength) {
    auto value = param(req, key);
    if (value && !isValidText(*value, maxLength)) throw BadRequest{std::string("bad ") + key};
    return value;
}

// The token of a request, wherever it sits, for masking it in log lines.
std::string tokenOf(const httplib::Request& req) {
    if (req.has_param("token")) return req.get_param_value("token");
    if (req.matches.size() > 2 && req.path.rfind("/user/name/", 0) == 0) return req.matches[2].str();
    return {};
}

json rankingJson(const RankingView& view) {
    json rows = json::array();
    for (const auto& r : view.rows)
        rows.push_back(json{{"position", r.position}, {"name", r.name}, {"points", r.points}, {"os", r.os}});
    return json{{"status", 0}, {"ranking", std::move(rows)}, {"my_position", view.myPosition}};
}

}  // namespace

RankingServer::RankingServer(RankingStorage& storage, ServerOptions options)
    : storage_(storage), options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {
    if (!options_.clock) options_.clock = systemClock();
    if (options_.threads <= 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        options_.threads = static_cast<int>(std::max(8u, 2 * cores));
    }
    routes();
}

RankingServer::~RankingServer() { stop(); }

void RankingServer::write(const std::string& line) {
    if (options_.log) {
        options_.log(line);
        return;
    }
    static std::mutex stderrMutex;
    std::lock_guard lock(stderrMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
}

void RankingServer::routes() {
    const std::size_t threads = static_cast<std::size_t>(options_.threads);
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_keep_alive_max_count(kKeepAliveRequests);
    http_->set_keep_alive_timeout(kKeepAliveSeconds);
    http_->set_payload_max_length(8192);
    // Headers and body go out in separate writes; without this, delayed acknowledgements stall replies.
    http_->set_tcp_nodelay(true);

    // Runs a route's body, turning refusals and storage failures into replies.
    auto guarded = [this](auto body) {
        return [this, body](const httplib::Request& req, httplib::Response& res) {
            try {
                body(req, res);
            } catch (const BadRequest& bad) {
                refuse(res, 400, bad.reason);
            } catch (const StorageUnavailable& e) {
                // The store is down or out of reach: the client keeps its value unconfirmed and resends.
                write("ranking server: " + req.method + " " + maskInText(req.path, tokenOf(req)) +
                      " unavailable: " + maskInText(e.what(), tokenOf(req)));
                refuse(res, 503, "storage unavailable");
            } catch (const std::exception& e) {
                write("ranking server: " + req.method + " " + maskInText(req.path, tokenOf(req)) +
                      " failed: " + maskInText(e.what(), tokenOf(req)));
                refuse(res, 500, "internal error");
            }
        };
    };

    http_->Get(R"(/user/name/([^/]*)/(.*))", guarded([this](const httplib::Request& req, httplib::Response& res) {
                   const int game = knownGame(req.matches[1].str(), options_.games);
                   const std::string token = requiredToken(req.matches[2].str());
                   const auto name = optionalText(req, "name", kMaxNameLength);
                   if (!name) throw BadRequest{"missing name"};
                   storage_.setName(game, token, *name);
                   reply(res, 200, json{{"status", 0}});
               }));

    http_->Get(R"(/game/score/([^/]*))", guarded([this](const httplib::Request& req, httplib::Response& res) {
                   ScoreRecord r;
                   r.game = knownGame(req.matches[1].str(), options_.games);
                   r.token = requiredToken(param(req, "token"));
                   const auto points = param(req, "points");
                   if (!points) throw BadRequest{"missing points"};
                   const auto value = parsePoints(*points);
                   if (!value) throw BadRequest{"points must be a whole number from 0 to 1000000000"};
                   r.points = *value;
                   r.name = optionalText(req, "name", kMaxNameLength);
                   r.os = optionalText(req, "os", kMaxOsLength);
                   r.mode = optionalText(req, "mode", kMaxModeLength);
                   if (const auto dead = param(req, "dead")) {
                       const auto flag = parseDeadFlag(*dead);
                       if (!flag) throw BadRequest{"bad dead"};
                       r.dead = *flag;
                   }
                   r.stage = optionalText(req, "stage", kMaxStageLength).value_or("");
                   r.at = options_.clock();
                   storage_.recordScore(r);
                   reply(res, 200, json{{"status", 0}});
               }));

    http_->Get(R"(/game/ranking/(global|day|week)/([^/]*))",
               guarded([this](const httplib::Request& req, httplib::Response& res) {
                   const Board board = *boardFromName(req.matches[1].str());
                   const int game = knownGame(req.matches[2].str(), options_.games);
                   const std::string token = requiredToken(param(req, "token"));
                   reply(res, 200, rankingJson(storage_.ranking(game, board, options_.clock(), token)));
               }));

    // Unknown paths, other methods, over-long request lines: every failure is one JSON object too.
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            const int status = res.status;
            refuse(res, status, status == 404 ? "unknown path" : "refused");
        }
    });
    http_->set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        write("ranking server: " + req.method + " " + maskInText(req.path, tokenOf(req)) + " failed");
        refuse(res, 500, "internal error");
    });
    if (options_.logRequests) {
        http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            const std::string token = tokenOf(req);
            std::string line = req.method + " " + maskInText(req.path, token);
            if (!token.empty() && req.has_param("token")) line += " token=" + maskIdentifier(token);
            line += " " + std::to_string(res.status);
            write(line);
        });
    }
}

int RankingServer::start() {
    if (thread_.joinable()) return port_;
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.host);
        if (port_ <= 0) throw std::runtime_error("cannot bind " + options_.host + " to any port");
    } else {
        if (!http_->bind_to_port(options_.host, options_.port))
            throw std::runtime_error("cannot bind " + options_.host + ":" + std::to_string(options_.port));
        port_ = options_.port;
    }
    finished_ = false;
    // The socket listens from the bind on, so requests made before the accept loop runs just wait.
    thread_ = std::thread([this] {
        http_->listen_after_bind();
        finished_ = true;
    });
    return port_;
}

void RankingServer::stop() {
    if (!thread_.joinable()) return;
    // stop() only takes once the accept loop runs; wait for it rather than racing a fresh start.
    while (!finished_) {
        if (http_->is_running()) {
            http_->stop();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

}  // namespace vollary::server
