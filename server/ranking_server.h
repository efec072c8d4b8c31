#pragma once
// The ranking server: HTTP GET routes with JSON replies over a RankingStorage.
//   /user/name/{game}/{token}?name=                      set the nickname
//   /game/score/{game}?token&name&points&os&mode&dead&stage  record a result
//   /game/ranking/{global|day|week}/{game}?token=        a board around the player
//   /health                                              answers 200 only while the store answers
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "server/http_server.h"
#include "server/ranking_period.h"
#include "server/ranking_storage.h"

namespace vollary::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8642;  // 0 takes any free port; start() tells which
    std::set<int> games{1};
    Clock clock = systemClock();
    int threads = 0;           // threads running requests; 0 picks from the number of cores
    bool logRequests = false;  // one line per request, tokens masked
    // A request must arrive whole this long after its first byte; a kept-alive connection may idle this long.
    std::chrono::milliseconds requestTimeout{10'000};
    std::chrono::milliseconds idleTimeout{15'000};
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 64;
    // Browser pages served from these origins may read the replies (Access-Control-Allow-Origin).
    std::set<std::string> allowedOrigins;
    std::function<void(const std::string&)> log;  // default: stderr
};

class RankingServer {
public:
    RankingServer(RankingStorage& storage, ServerOptions options);
    ~RankingServer();
    RankingServer(const RankingServer&) = delete;
    RankingServer& operator=(const RankingServer&) = delete;

    // Binds and serves on a thread of its own; returns the bound port. Throws std::runtime_error when
    // the address cannot be bound.
    int start();
    // Stops serving and waits for the thread; safe to call twice.
    void stop();
    int port() const { return port_; }

private:
    HttpResponse handle(const HttpRequest& req);
    bool quick(HttpRequest& req, HttpReply& respond);
    HttpResponse route(const HttpRequest& req);
    // The result a score request carries; none when the path is not one. Throws BadRequest.
    std::optional<ScoreRecord> scoreRequest(const HttpRequest& req);
    void write(const std::string& line);

    RankingStorage& storage_;
    ServerOptions options_;
    std::shared_ptr<const ServerOptions> replyOptions_;  // for replies sent after this object is gone
    std::unique_ptr<HttpServer> http_;
    int port_ = 0;
};

}  // namespace vollary::server
