// HTTP in the browser: the page's own fetch, which never blocks. Replies arrive between frames; poll()
// hands over those that have, so a reply is seen by the routines polled after it, as on the desktop.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/net/http_client.h"
#include "engine/net/url_encoding.h"
#include "engine/platform/platform.h"

namespace vollary {

struct HttpRequest::Transfer {
    emscripten_fetch_t* fetch = nullptr;
    bool finished = false;  // set by the browser's callback, handed over by poll()
    ~Transfer() {
        if (fetch) emscripten_fetch_close(fetch);  // also cancels one still running
    }
};

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}
HttpRequest::~HttpRequest() = default;

void HttpRequest::finish(std::string error) {
    error_ = std::move(error);
    done_ = true;
    transfer_.reset();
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

// The browser's callbacks need access to the request's private parts.
struct HttpCallbacks {
    static void end(emscripten_fetch_t* f) {
        if (auto* transfer = static_cast<HttpRequest::Transfer*>(f->userData)) transfer->finished = true;
    }
};

HttpClient::HttpClient() : HttpClient(Options{}) {}
HttpClient::HttpClient(Options options) : options_(options) {}

HttpClient::~HttpClient() {
    for (auto& req : inFlight_) req->finish("HTTP client shut down");
    inFlight_.clear();
}

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url) {
    std::shared_ptr<HttpRequest> req(new HttpRequest(url));
    started_.push_back(req);
    if (!hasWebScheme(url)) {
        req->finish("Unsupported address (only http and https): " + url);
        return req;
    }
    req->maxBody_ = options_.maxBodyBytes;
    auto transfer = std::make_unique<HttpRequest::Transfer>();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The browser has no separate connect time-out; the total one bounds both.
    attr.timeoutMSecs = static_cast<unsigned long>(options_.totalTimeout.count());
    attr.onsuccess = &HttpCallbacks::end;
    attr.onerror = &HttpCallbacks::end;
    attr.userData = transfer.get();
    transfer->fetch = emscripten_fetch(&attr, url.c_str());
    if (!transfer->fetch) {
        req->finish("HTTP client could not start the request");
        return req;
    }
    req->transfer_ = std::move(transfer);
    inFlight_.push_back(req);
    return req;
}

void HttpClient::poll() {
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        std::shared_ptr<HttpRequest> req = *it;
        if (!req->transfer_ || !req->transfer_->finished) {
            ++it;
            continue;
        }
        it = inFlight_.erase(it);
        emscripten_fetch_t* f = req->transfer_->fetch;
        req->status_ = f->status;
        std::string error;
        if (f->status == 0) {
            // The browser tells a page nothing more: a refused connection, a blocked cross-origin
            // reply and a time-out look alike.
            error = "Could not reach the server (network error, time-out or refused by the browser)";
        } else {
            if (f->numBytes > req->maxBody_) {
                error = "Reply body larger than " + std::to_string(req->maxBody_) + " bytes";
            } else {
                req->body_.assign(f->data, static_cast<size_t>(f->numBytes));
            }
            if (error.empty() && (f->status < 200 || f->status > 299))
                error = "HTTP " + std::to_string(f->status) + (f->statusText[0] ? std::string(" ") + f->statusText : "");
        }
        req->finish(std::move(error));
    }
}

nlohmann::ordered_json HttpClient::takeDump(const std::string& deviceId) {
    const std::string encodedId = percentEncode(deviceId);
    auto mask = [&](std::string text) { return maskInText(maskInText(std::move(text), deviceId), encodedId); };
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& req : started_)
        out.push_back({{"url", mask(req->url())}, {"done", req->done()}, {"error", mask(req->error())}});
    started_.clear();
    return out;
}

}  // namespace vollary
