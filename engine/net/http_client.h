#pragma once
// HTTP GET without waiting: requests are advanced by poll(), which the frame loop calls once per
// frame (step 6), so a reply is seen by the routines polled right after it in the same frame.
//
// A headless run fixes the hand-over instead (setHandOverFrames): a request started in frame F is
// handed to the game at the start of frame F + N, waited for in wall time when it is late and held
// back when it is early, so the frames a script sees do not depend on the machine's speed.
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
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vollary {

struct HttpCallbacks;

// Where in a frame a reply reached the game: at the start of the frame (a fixed hand-over), in the
// frame's poll (wall time), or inside get() itself (an address that could not even start).
enum class HandOverPhase : uint8_t { FrameStart, Poll, AtStart };

// One request as a replay keeps it: which request of the client it was, when it started and when
// its reply reached the game, and the reply.
struct HttpExchange {
    int64_t serial = 0;
    int64_t startedFrame = 0;
    int64_t handedFrame = 0;
    HandOverPhase phase = HandOverPhase::Poll;
    long status = 0;
    std::string error;
    std::string body;
    std::string url;  // the device identifier masked
};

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
    // The frame in which the request started, and the one in which it was handed over (-1: not yet).
    int64_t startedFrame() const { return startedFrame_; }
    int64_t handedFrame() const { return handedFrame_; }
    // Requests this client started before this one.
    int64_t serial() const { return serial_; }

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

private:
    friend class HttpClient;
    friend struct HttpCallbacks;
    struct Transfer;
    explicit HttpRequest(std::string url);
    // The transfer ended; the game sees it once handed over.
    void finish(std::string error);
    void handOver(int64_t frame);

    std::string url_;
    bool finished_ = false;
    bool done_ = false;
    int64_t startedFrame_ = 0;
    int64_t handedFrame_ = -1;
    int64_t serial_ = 0;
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

    // 0 (the default): a reply is handed over in the poll that sees it, in wall time. N >= 1: a
    // request started in frame F is handed over at the start of frame F + N, waiting for it then
    // if need be (each request ends with its own time-out, so the wait does too).
    void setHandOverFrames(int frames) { handOverFrames_ = frames; }
    int handOverFrames() const { return handOverFrames_; }

    // Called at the start of every frame with its 0-based index: requests started from here on
    // belong to it, and with a fixed hand-over the ones due now are handed over.
    void beginFrame(uint64_t frame);
    // Advances every request in flight without waiting; called once per frame.
    void poll();
    size_t inFlight() const { return inFlight_.size(); }

    // The requests started since the last call: {"url" (identifier masked), "done", "error",
    // "startedFrame", and "handedFrame" once handed over}.
    nlohmann::ordered_json takeDump(const std::string& deviceId);

    // Replays. The tap sees every reply as it reaches the game.
    void setHandOverTap(std::function<void(const HttpRequest&, HandOverPhase)> tap) { tap_ = std::move(tap); }
    int64_t requestsStarted() const { return serial_; }
    // From now on nothing goes out: the n-th request started gets the reply of the exchange with
    // serial n, at its frame and phase; a request without one never ends, as it had not when the
    // recording stopped. Serials count from the call.
    void playBack(std::vector<HttpExchange> exchanges);
    bool playingBack() const { return playback_; }

private:
    void handOver(HttpRequest& req, HandOverPhase phase);
    void handOverPlayedBack(HandOverPhase phase);
    // Sets up and adds the transfer; a request that cannot start is finished with its error.
    void startTransfer(const std::shared_ptr<HttpRequest>& req);
    // Ends every request still going (the client is going away).
    void endAll();
    // Collects the transfers curl has ended; waits up to `wait` for activity first.
    void advance(std::chrono::milliseconds wait);

    void* multi_ = nullptr;  // CURLM*
    Options options_;
    int handOverFrames_ = 0;
    int64_t frame_ = 0;
    std::vector<std::shared_ptr<HttpRequest>> inFlight_;
    std::vector<std::shared_ptr<HttpRequest>> held_;  // fixed hand-over: not yet handed over
    std::vector<std::shared_ptr<HttpRequest>> started_;
    int64_t serial_ = 0;
    std::function<void(const HttpRequest&, HandOverPhase)> tap_;
    bool playback_ = false;
    std::vector<HttpExchange> exchanges_;  // by serial; a gap has serial -1
    struct Due {
        std::shared_ptr<HttpRequest> req;
        int64_t frame;
        HandOverPhase phase;
    };
    std::vector<Due> due_;  // played back, not yet handed over
};

}  // namespace vollary
