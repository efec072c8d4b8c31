#pragma once
// An HTTP/1.1 server for small GET APIs: one event loop holds every connection, so an idle or slow
// client costs a few KB and no thread; handlers run on a pool of worker threads. Each request must
// arrive whole within a deadline, request lines and headers are bounded and refused as soon as they
// overflow, pipelined requests are answered one by one in order, and a request whose sender has
// closed its side is still answered.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vollary::server {

struct HttpRequest {
    std::string method;
    std::string path;                                          // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> query;    // decoded, in order; '+' reads as a space
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

    // The first value of a query key or a header, when present.
    std::optional<std::string> param(std::string_view key) const;
    std::optional<std::string> header(std::string_view lowerCaseName) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

// Sends the reply to one request; called once, from any thread.
using HttpReply = std::function<void(HttpResponse)>;

struct HttpServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;     // 0 takes any free port
    int threads = 8;  // worker threads running the handler
    // From the first byte of a request to its last header; a request late by then gets 408.
    std::chrono::milliseconds requestTimeout{10'000};
    // How long a kept-alive connection may wait for its next request, and a reply for the client to read it.
    std::chrono::milliseconds idleTimeout{15'000};
    int maxConnections = 4096;           // open at once, in total
    int maxConnectionsPerAddress = 64;   // open at once from one client address
    std::size_t maxRequestLine = 8192;   // bytes; longer gets 414 at once
    std::size_t maxHeaderBytes = 16384;  // all header lines together; more gets 400
    std::size_t maxHeaders = 64;         // header lines; more gets 400
    std::size_t maxBody = 8192;          // a GET has none, but a small one is read and ignored; more gets 413
    // The reply to a request the server refuses before any handler sees it (414, 400, 408, 413, 503).
    std::function<HttpResponse(int status, const std::string& reason)> refusal;
    // Sees each request first, on the loop thread, so it must never block: it returns true when it takes
    // the request (and calls the reply once, at once or later from another thread), false to leave the
    // request to the handler on the worker threads. Spares a request that waits on something else (a
    // write committed in the background) the trip through a worker.
    std::function<bool(HttpRequest& request, HttpReply& reply)> quick;
    // Runs first on the loop thread (to place it on the machine's cores, say).
    std::function<void()> loopStarted;
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and serves on threads of its own; returns the bound port. Throws std::runtime_error when
    // the address cannot be bound.
    int start();
    // Stops serving, drops open connections and waits for the threads; safe to call twice.
    void stop();

private:
    struct Loop;
    HttpServerOptions options_;
    Handler handler_;
    std::unique_ptr<Loop> loop_;
};

}  // namespace vollary::server
