#include "engine/net/http_client.h"

#include <cctype>

#include "engine/net/url_encoding.h"
#include "engine/platform/platform.h"

// What every transport shares: requests, the hand-over of replies to the game and the dump. Each
// transport (libcurl on the desktop, fetch in the browser) starts and advances the transfers.
namespace vollary {

void HttpRequest::handOver(int64_t frame) {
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
    started_.push_back(req);
    if (!hasWebScheme(url)) req->finish("Unsupported address (only http and https): " + url);
    else startTransfer(req);
    if (handOverFrames_ > 0) held_.push_back(req);
    else if (req->finished_) req->handOver(frame_);
    return req;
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
    if (handOverFrames_ <= 0) return;
    // Oldest first, so two requests of one frame are handed over together and in start order.
    size_t due = 0;
    while (due < held_.size() && held_[due]->startedFrame_ + handOverFrames_ <= frame_) ++due;
    for (size_t k = 0; k < due; ++k)
        while (!held_[k]->finished_) advance(std::chrono::milliseconds(50));
    for (size_t k = 0; k < due; ++k) held_[k]->handOver(frame_);
    held_.erase(held_.begin(), held_.begin() + static_cast<long>(due));
}

void HttpClient::poll() { advance(std::chrono::milliseconds(0)); }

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
