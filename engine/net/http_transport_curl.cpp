// The desktop's transport: libcurl's multi interface, advanced without waiting.
#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/net/http_client.h"

namespace vollary {

// Curl keeps the address of errorBuffer, so the buffer must live as long as the handle. The
// destructor body cleans the handle up before the members go, which keeps that order.
struct HttpRequest::Transfer {
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}
HttpRequest::~HttpRequest() = default;

// Dropping the transfer frees the easy handle and its error buffer, so a handle added to the multi
// must be removed, and any error detail copied, before this call.
void HttpRequest::finish(std::string error) {
    error_ = std::move(error);
    finished_ = true;
    transfer_.reset();
}

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Curl's callbacks need access to the request's private parts.
struct HttpCallbacks {
    static size_t body(char* data, size_t size, size_t count, void* user) {
        auto* req = static_cast<HttpRequest*>(user);
        const size_t n = size * count;
        // Tested before appending, so body_ stays within the limit: with a limit of 1000 and 900
        // bytes held, a chunk of 200 is refused and the 900 remain. Curl hands over decoded data,
        // so the limit counts decompressed bytes.
        if (req->body_.size() + n > req->maxBody_) {
            req->bodyTooLarge_ = true;
            return 0;  // aborts the transfer
        }
        req->body_.append(data, n);
        return n;
    }
    static size_t header(char* data, size_t size, size_t count, void* user) {
        auto* req = static_cast<HttpRequest*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        // Curl passes one header line per call, without a terminating zero. A later status line
        // replaces an earlier one, so the final reply's stands after an interim 100.
        if (line.starts_with("HTTP/")) {
            // "HTTP/1.1 404 Not Found\r\n" -> "404 Not Found"
            auto space = line.find(' ');
            std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
            req->statusLine_ = std::string(rest);
        }
        // Any other count than the one received would make curl abort the transfer.
        return n;
    }
};

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : options_(options) {
    globalInit();
    multi_ = curl_multi_init();
}

// Handles leave the multi before they are cleaned up, and the multi itself goes last, as libcurl
// requires.
HttpClient::~HttpClient() {
    auto* multi = static_cast<CURLM*>(multi_);
    for (auto& req : inFlight_)
        if (req->transfer_ && req->transfer_->easy) curl_multi_remove_handle(multi, req->transfer_->easy);
    endAll();
    if (multi) curl_multi_cleanup(multi);
}

// Only queues the transfer; advance() moves the data. On failure the request is finished at once
// and stays out of inFlight_, while the local transfer frees the handle.
void HttpClient::startTransfer(const std::shared_ptr<HttpRequest>& req) {
    const std::string& url = req->url();
    if (!multi_) {
        req->finish("HTTP client unavailable");
        return;
    }
    auto transfer = std::make_unique<HttpRequest::Transfer>();
    CURL* easy = curl_easy_init();
    if (!easy) {
        req->finish("HTTP client unavailable");
        return;
    }
    transfer->easy = easy;
    req->maxBody_ = options_.maxBodyBytes;

    CURLcode rc = curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (rc != CURLE_OK) {
        req->finish(std::string("Bad address: ") + curl_easy_strerror(rc));
        return;
    }
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect is therefore not followed: a 301 reaches advance() as a completed reply and
    // becomes an error there, being outside 200 to 299.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for its time-outs, which would be unsafe with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // whatever this curl can decode
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpCallbacks::body);
    // Curl holds bare pointers to the request; the shared pointer in inFlight_ keeps it alive
    // meanwhile.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, req.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, req.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, req.get());

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        req->finish("HTTP client could not start the request");
        return;
    }
    req->transfer_ = std::move(transfer);
    inFlight_.push_back(req);
}

void HttpClient::advance(std::chrono::milliseconds wait) {
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi || inFlight_.empty()) return;
    int running = 0;
    // Returns early on socket activity. With a wait of zero the call is skipped and advance() does
    // not block here.
    if (wait.count() > 0) curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Handle and result are copied out first, because removing the handle invalidates the
        // message.
        CURL* easy = msg->easy_handle;
        const CURLcode result = msg->data.result;
        auto it = std::find_if(inFlight_.begin(), inFlight_.end(),
                               [&](const auto& r) { return r->transfer_ && r->transfer_->easy == easy; });
        curl_multi_remove_handle(multi, easy);
        if (it == inFlight_.end()) continue;
        // This copy keeps the request alive once its list entry is erased.
        std::shared_ptr<HttpRequest> req = *it;
        inFlight_.erase(it);

        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        req->status_ = code;
        std::string error;
        if (result != CURLE_OK) {
            // Checked first, since curl itself would report just a failed write.
            if (req->bodyTooLarge_) {
                error = "Reply body larger than " + std::to_string(req->maxBody_) + " bytes";
            } else {
                error = curl_easy_strerror(result);
                // Copied before finish() frees the buffer; left out when it merely repeats the
                // general text.
                const std::string detail = req->transfer_->errorBuffer;
                if (!detail.empty() && detail != error) error += ": " + detail;
            }
        } else if (code < 200 || code > 299) {
            // Gives "HTTP 404 Not Found", or "HTTP 404" when no status text was caught. The body
            // received stays in body_.
            error = "HTTP " + (req->statusLine_.empty() ? std::to_string(code) : req->statusLine_);
        }
        req->finish(std::move(error));
        if (handOverFrames_ <= 0) handOver(*req, HandOverPhase::Poll);
    }
}

}  // namespace vollary
