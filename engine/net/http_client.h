#pragma once
// HTTP GET without waiting: requests are advanced by poll(), which the frame loop calls once per
// frame (step 6), so a reply is seen by the routines polled right after it in the same frame.
//
//   auto req = engine.http().get("http://host/path?x=1");
//   engine.routines().start([req] {
//       if (!req->done()) return false;
//       if (req->error().empty()) use(req->body());
//       return true;
//   });
//
// Only http and https are spoken, redirects are not followed (a 3xx reply is a failure), and every
// request has a connect time-out and a total time-out, so each one ends, one way or the other.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vollary {

struct HttpCallbacks;

class HttpRequest {
public:
    const std::string& url() const { return url_; }
    // The request has ended, with a reply or with an error.
    bool done() const { return done_; }
    // Empty on success. Set for a transport failure (no connection, time-out, ...) and for a reply
    // whose status is not 2xx ("HTTP 404 Not Found").
    const std::string& error() const { return error_; }
    // The reply's status code; 0 when no reply arrived.
    long status() const { return status_; }
    // The reply body (also kept for an HTTP error status).
    const std::string& body() const { return body_; }

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

private:
    friend class HttpClient;
    friend struct HttpCallbacks;
    struct Transfer;
    explicit HttpRequest(std::string url);
    void finish(std::string error);

    std::string url_;
    bool done_ = false;
    std::string error_;
    long status_ = 0;
    std::string body_;
    std::string statusLine_;
    size_t maxBody_ = 0;
    bool bodyTooLarge_ = false;
    std::unique_ptr<Transfer> transfer_;  // while in flight
};

class HttpClient {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout{10'000};
        std::chrono::milliseconds totalTimeout{30'000};
        // A reply body beyond this ends the request with an error.
        size_t maxBodyBytes = 8u << 20;
    };

    HttpClient();
    explicit HttpClient(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Applies to requests started afterwards.
    void setOptions(const Options& options) { options_ = options; }
    const Options& options() const { return options_; }

    // Starts a GET. Never waits; a malformed address or a scheme other than http/https gives a
    // request that is already done with an error.
    std::shared_ptr<HttpRequest> get(const std::string& url);

    // Advances every request in flight without waiting; called once per frame.
    void poll();
    size_t inFlight() const { return inFlight_.size(); }

    // The requests started since the last call: {"url" (identifier masked), "done", "error"}.
    nlohmann::ordered_json takeDump(const std::string& deviceId);

private:
    void* multi_ = nullptr;  // CURLM*
    Options options_;
    std::vector<std::shared_ptr<HttpRequest>> inFlight_;
    std::vector<std::shared_ptr<HttpRequest>> started_;
};

}  // namespace vollary
