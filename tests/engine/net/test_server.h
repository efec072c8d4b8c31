#pragma once
// A scripted HTTP server on 127.0.0.1 (ephemeral port) for client tests. Each path gets a reply;
// every request is recorded with its raw target (path and query exactly as sent).
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vollary::testing {

class TestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        // Held back until release() (or the server stops): a reply that never comes in time.
        bool hold = false;
        std::string location;                // a Location header, for redirects
        std::chrono::milliseconds delay{0};  // the reply leaves this long after the request came

        static Reply after(std::chrono::milliseconds delay, std::string body) {
            Reply r = with(200, std::move(body));
            r.delay = delay;
            return r;
        }

        static Reply with(int status, std::string body) {
            Reply r;
            r.status = status;
            r.body = std::move(body);
            return r;
        }
        static Reply held(std::string body) {
            Reply r = with(200, std::move(body));
            r.hold = true;
            return r;
        }
        static Reply redirect(std::string location) {
            Reply r = with(302, "");
            r.location = std::move(location);
            return r;
        }
    };

    TestServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so wait for it.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestServer() {
        release();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The reply for requests whose path (without the query) is exactly `path`; unknown paths get 404.
    void reply(const std::string& path, Reply r) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(r);
    }
    void reply(const std::string& path, int status, std::string body) {
        reply(path, Reply::with(status, std::move(body)));
    }

    // Lets held replies go.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

    // Raw targets received so far ("/path?query").
    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }

private:
    void handle(const httplib::Request& req, httplib::Response& res) {
        Reply r;
        bool known = false;
        {
            std::lock_guard lock(mutex_);
            targets_.push_back(req.target);
            auto it = replies_.find(req.path);
            if (it != replies_.end()) {
                r = it->second;
                known = true;
            }
        }
        if (!known) {
            res.status = 404;
            res.set_content("no such route", "text/plain");
            return;
        }
        if (r.hold) {
            std::unique_lock lock(mutex_);
            cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        }
        if (r.delay.count() > 0) std::this_thread::sleep_for(r.delay);
        res.status = r.status;
        if (!r.location.empty()) res.set_header("Location", r.location);
        res.set_content(r.body, r.contentType.c_str());
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> targets_;
};

}  // namespace vollary::testing
