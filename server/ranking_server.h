#pragma once
// The ranking server: HTTP GET routes with JSON replies over a RankingStorage.
//   /user/name/{game}/{token}?name=                      set the nickname
//   /game/score/{game}?token&name&points&os&mode&dead&stage  record a result
//   /game/ranking/{global|day|week}/{game}?token=        a board around the player
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "server/ranking_period.h"
#include "server/ranking_storage.h"

namespace httplib {
class Server;
}

namespace vollary::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8642;  // 0 takes any free port; start() tells which
    std::set<int> games{1};
    Clock clock = systemClock();
    int threads = 0;           // request threads; 0 picks from the number of cores
    bool logRequests = false;  // one line per request, tokens masked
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
    void routes();
    void write(const std::string& line);

    RankingStorage& storage_;
    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    int port_ = 0;
};

}  // namespace vollary::server
