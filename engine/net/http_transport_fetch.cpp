// The browser's transport: the page's own fetch, which never blocks. Replies arrive between frames
// through the browser's callbacks; advance() collects those that have, as curl's transport does.
#include <emscripten/fetch.h>

#include <cstring>

#include "engine/net/http_client.h"

namespace vollary {

struct HttpRequest::Transfer {
    emscripten_fetch_t* fetch = nullptr;
    bool ended = false;  // set by the browser's callback
    ~Transfer() {
        if (fetch) emscripten_fetch_close(fetch);  // also cancels one still running
    }
};

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}
HttpRequest::~HttpRequest() = default;

void HttpRequest::finish(std::string error) {
    error_ = std::move(error);
    finished_ = true;
    transfer_.reset();
}

// The browser's callbacks need access to the request's private parts.
struct HttpCallbacks {
    static void ended(emscripten_fetch_t* f) {
        if (auto* transfer = static_cast<HttpRequest::Transfer*>(f->userData)) transfer->ended = true;
    }
};

HttpClient::HttpClient() : HttpClient(Options{}) {}
HttpClient::HttpClient(Options options) : options_(options) {}
HttpClient::~HttpClient() { endAll(); }

void HttpClient::startTransfer(const std::shared_ptr<HttpRequest>& req) {
    req->maxBody_ = options_.maxBodyBytes;
    auto transfer = std::make_unique<HttpRequest::Transfer>();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // A page has no separate connect time-out; the total one bounds both.
    attr.timeoutMSecs = static_cast<unsigned long>(options_.totalTimeout.count());
    attr.onsuccess = &HttpCallbacks::ended;
    attr.onerror = &HttpCallbacks::ended;
    attr.userData = transfer.get();
    transfer->fetch = emscripten_fetch(&attr, req->url().c_str());
    if (!transfer->fetch) {
        req->finish("HTTP client could not start the request");
        return;
    }
    req->transfer_ = std::move(transfer);
    inFlight_.push_back(req);
}

// The page cannot wait: replies only arrive once control is back in the browser's event loop.
void HttpClient::advance(std::chrono::milliseconds) {
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        std::shared_ptr<HttpRequest> req = *it;
        if (!req->transfer_ || !req->transfer_->ended) {
            ++it;
            continue;
        }
        it = inFlight_.erase(it);
        const emscripten_fetch_t* f = req->transfer_->fetch;
        req->status_ = f->status;
        std::string error;
        if (f->status == 0) {
            // The browser tells a page no more: a refused connection, a time-out and a reply that
            // another origin's server did not allow this page to read all look alike.
            error = "Could not reach the server (network error, time-out or refused by the browser)";
        } else if (f->numBytes > req->maxBody_) {
            error = "Reply body larger than " + std::to_string(req->maxBody_) + " bytes";
        } else {
            req->body_.assign(f->data, static_cast<size_t>(f->numBytes));
            if (f->status < 200 || f->status > 299)
                error =
                    "HTTP " + std::to_string(f->status) + (f->statusText[0] ? std::string(" ") + f->statusText : "");
        }
        req->finish(std::move(error));
        if (handOverFrames_ <= 0) handOver(*req, HandOverPhase::Poll);
    }
}

}  // namespace vollary
