#include "engine/net/http_client.h"

#include <cctype>

#include "engine/net/url_encoding.h"
#include "engine/platform/platform.h"
#include "engine/platform/utf8_text.h"

// What every transport shares: requests, the hand-over of replies to the game and the dump. Each
// transport (libcurl on the desktop, fetch in the browser) starts and advances the transfers.
namespace vollary {

void HttpRequest::handOver(int64_t frame) {
    // Replies are text to the game: invalid bytes from a server are replaced here, once, whatever
    // the transport.
    if (!isValidUtf8(error_)) error_ = validUtf8(error_);
    if (!isValidUtf8(body_)) body_ = validUtf8(body_);
    done_ = true;
    handedFrame_ = frame;
}

namespace {

bool hasWebScheme(const std::string& url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url) {
    std::shared_ptr<HttpRequest> req(new HttpRequest(url));
    req->startedFrame_ = frame_;
    req->serial_ = serial_++;
    started_.push_back(req);
    if (playback_) {
        const auto n = static_cast<size_t>(req->serial_);
        if (n < exchanges_.size() && exchanges_[n].serial == req->serial_) {
            HttpExchange& x = exchanges_[n];
            req->status_ = x.status;
            req->error_ = std::move(x.error);
            req->body_ = std::move(x.body);
            req->finished_ = true;
            if (x.phase == HandOverPhase::AtStart) handOver(*req, HandOverPhase::AtStart);
            else due_.push_back({req, x.handedFrame, x.phase});
        }
        return req;
    }
    if (!hasWebScheme(url)) req->finish("Unsupported address (only http and https): " + url);
    else startTransfer(req);
    if (handOverFrames_ > 0) held_.push_back(req);
    else if (req->finished_) handOver(*req, HandOverPhase::AtStart);
    return req;
}

void HttpClient::handOver(HttpRequest& req, HandOverPhase phase) {
    req.handOver(frame_);
    if (tap_) tap_(req, phase);
}

void HttpClient::playBack(std::vector<HttpExchange> exchanges) {
    endAll();
    playback_ = true;
    serial_ = 0;
    exchanges_.clear();
    for (auto& x : exchanges) {
        if (x.serial < 0) continue;  // started before the recording did
        const auto n = static_cast<size_t>(x.serial);
        if (n >= exchanges_.size()) exchanges_.resize(n + 1, HttpExchange{-1, 0, 0, HandOverPhase::Poll, 0, {}, {}, {}});
        exchanges_[n] = std::move(x);
    }
}

void HttpClient::handOverPlayedBack(HandOverPhase phase) {
    // In start order, as the recording handed them over within one phase of one frame.
    for (size_t k = 0; k < due_.size();) {
        if (due_[k].frame <= frame_ && due_[k].phase == phase) {
            auto req = std::move(due_[k].req);
            due_.erase(due_.begin() + static_cast<long>(k));
            handOver(*req, phase);
        } else {
            ++k;
        }
    }
}

void HttpClient::endAll() {
    for (auto& req : inFlight_) {
        req->finish("HTTP client shut down");
        req->handOver(frame_);
    }
    // Whatever is held back ends now too, so nothing waits for a client that is gone.
    for (auto& req : held_)
        if (!req->done_) req->handOver(frame_);
    inFlight_.clear();
    held_.clear();
}

void HttpClient::beginFrame(uint64_t frame) {
    frame_ = static_cast<int64_t>(frame);
    if (playback_) {
        handOverPlayedBack(HandOverPhase::FrameStart);
        return;
    }
    if (handOverFrames_ <= 0) return;
    // Oldest first, so two requests of one frame are handed over together and in start order.
    size_t due = 0;
    while (due < held_.size() && held_[due]->startedFrame_ + handOverFrames_ <= frame_) ++due;
    for (size_t k = 0; k < due; ++k)
        while (!held_[k]->finished_) advance(std::chrono::milliseconds(50));
    for (size_t k = 0; k < due; ++k) handOver(*held_[k], HandOverPhase::FrameStart);
    held_.erase(held_.begin(), held_.begin() + static_cast<long>(due));
}

void HttpClient::poll() {
    if (playback_) handOverPlayedBack(HandOverPhase::Poll);
    else advance(std::chrono::milliseconds(0));
}

nlohmann::ordered_json HttpClient::takeDump(const std::string& deviceId) {
    // The identifier may sit in an address raw (query) or percent-encoded (path): mask both forms.
    const std::string encodedId = percentEncode(deviceId);
    auto mask = [&](std::string text) { return maskInText(maskInText(std::move(text), deviceId), encodedId); };
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& req : started_) {
        nlohmann::ordered_json entry = {{"url", mask(req->url())},
                                        {"done", req->done()},
                                        {"error", req->done() ? mask(req->error()) : std::string()},
                                        {"startedFrame", req->startedFrame()}};
        if (req->done()) entry["handedFrame"] = req->handedFrame();
        out.push_back(std::move(entry));
    }
    started_.clear();
    return out;
}

}  // namespace vollary
