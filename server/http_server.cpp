/*
 * Serves HTTP/1.0 and 1.1 with one libevent loop thread, which does the socket work, and worker
 * threads that run the handler. Bytes arrive in readable(), which cuts one request out of a
 * connection's input and gives it to the quick handler or queues a Job; the response comes back as
 * a Done in the Mailbox, and an eventfd wakes the loop to answer() it. Connections belong to the
 * loop thread and need no lock; the job queue and the mailbox are shared, each under its own
 * mutex. start() builds the loop before its threads run; stop() joins them before freeing it.
 */
#include "server/http_server.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/listener.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace vollary::server {
namespace {

// Input kept while a request is being handled (the pipelined ones behind it); past this the socket
// is not read until the queue shrinks.
constexpr std::size_t kMaxBufferedInput = 64 * 1024;
// Replies waiting to go out; past this no further pipelined request is started.
constexpr std::size_t kMaxBufferedOutput = 64 * 1024;
// After a refusal the rest of the client's input is read and dropped for this long, so closing does
// not reset the connection before the client has read the reply.
constexpr std::chrono::milliseconds kLinger{2000};

// A status without a phrase of its own still gets a valid status line: 204 is sent as "OK", 429 as
// "Error". Clients go by the number.
const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return status < 400 ? "OK" : "Error";
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether a comma-separated header value (Connection) lists a token.
bool listsToken(std::string_view value, std::string_view token) {
    std::size_t start = 0;
    // "keep-alive, Upgrade" gives "keep-alive" and then " Upgrade", trimmed before it is compared.
    // The last item sets start to size + 1, which ends the loop; after a trailing comma start
    // equals size, and substr still accepts that and yields an empty item.
    while (start <= value.size()) {
        auto comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        auto item = value.substr(start, comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (equalsIgnoringCase(item, token)) return true;
        start = comma + 1;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX becomes its byte; a malformed escape stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text, so "a%2" keeps its percent sign. "%41" becomes 4 *
        // 16 + 1 = 65, the letter A; the loop's own increment steps over the third character.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// Splits on & and = before decoding, so an escaped separator stays inside its value:
// "a=1&b&c=x%26y" gives (a, 1), (b, empty) and (c, x&y). Empty pieces are skipped, and repeated
// keys are all kept in their order.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto amp = text.find('&', start);
        if (amp == std::string_view::npos) amp = text.size();
        const auto pair = text.substr(start, amp - start);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            if (eq == std::string_view::npos) out.emplace_back(percentDecode(pair, true), std::string());
            else out.emplace_back(percentDecode(pair.substr(0, eq), true), percentDecode(pair.substr(eq + 1), true));
        }
        start = amp + 1;
    }
    return out;
}

// The text is the key for the limit on connections per address. A family other than IPv4 or IPv6
// gives an empty string, so all such clients count as one address.
std::string addressOf(const sockaddr* sa) {
    char text[INET6_ADDRSTRLEN] = "";
    if (sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
    else if (sa->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
    return text;
}

timeval toTimeval(std::chrono::milliseconds ms) {
    // The part below a second goes into microseconds: 2500 ms becomes 2 s and 500000 us.
    return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

}  // namespace

// The first match wins when a key is repeated. A key given without "=" returns an empty string,
// which differs from the nullopt of a key that is absent.
std::optional<std::string> HttpRequest::param(std::string_view key) const {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return std::nullopt;
}

// Compares exactly: readable() stores header names in lower case, so a name passed with capitals
// is never found.
std::optional<std::string> HttpRequest::header(std::string_view lowerCaseName) const {
    for (const auto& [k, v] : headers)
        if (k == lowerCaseName) return v;
    return std::nullopt;
}

struct HttpServer::Loop {
    // A connection is Idle between requests, Reading from the first byte of one, and Handling
    // until its reply is queued; then it is Idle again or Closing. Closing waits for the output to
    // drain, and Lingering drops input until the client closes or time runs out.
    enum class State { Idle, Reading, Handling, Closing, Lingering };

    struct Connection {
        Loop* loop = nullptr;
        std::uint64_t id = 0;
        bufferevent* bev = nullptr;
        // One timer serves every deadline; the state at the time it fires tells onTimer which one
        // has passed.
        event* timer = nullptr;
        std::string address;
        State state = State::Idle;
        bool readClosed = false;  // the client closed its side; answer what is complete, then close
        bool keepAlive = true;    // of the request being handled
        // Bytes of the last request's body that had not arrived when its head was parsed;
        // readable() drops them before it looks for the next request.
        std::size_t bodyToSkip = 0;
        std::size_t lingerBudget = 0;  // input still dropped after a refusal before the connection is cut
    };

    struct Job {
        // An id and not a pointer, since the connection may be closed while a worker still has the
        // job.
        std::uint64_t connection;
        HttpRequest request;
        bool keepAlive;
    };
    struct Done {
        std::uint64_t connection;
        HttpResponse response;
        bool keepAlive;
    };

    // Replies on their way back to the loop thread. Replies still out share it (a write committed in
    // the background may answer after the server has stopped), so it outlives the loop.
    struct Mailbox {
        // Closed by the destructor and not by stop(), so the descriptor stays valid for as long as
        // some reply still holds the mailbox.
        int fd = -1;  // an eventfd the loop waits on
        std::mutex mutex;
        std::vector<Done> done;
        bool stopLoop = false;
        // Cleared under the mutex at the end of stop(); from then on post() drops what it is
        // given.
        bool open = true;

        ~Mailbox() {
            if (fd >= 0) ::close(fd);
        }
        void wake() {
            const std::uint64_t one = 1;
            // Adds one to the eventfd's counter. Wake-ups that come before the loop reads it merge
            // into one.
            [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
        }
        void post(Done d) {
            bool first = false;
            {
                std::lock_guard lock(mutex);
                if (!open) return;
                first = done.empty();
                done.push_back(std::move(d));
            }
            // The loop takes all that is waiting at once, so one wake-up serves a whole batch.
            if (first) wake();
        }
    };

    // The options and the handler are read through this reference from the loop thread and the
    // workers, so the server object must stay in place until stop() has joined them.
    HttpServer& owner;
    event_base* base = nullptr;
    evconnlistener* listener = nullptr;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    event* wakeEvent = nullptr;
    event* resumeAccepting = nullptr;
    std::thread thread;
    std::vector<std::thread> workers;

    // Touched on the loop thread only, like perAddress and nextId, hence no mutex.
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::unordered_map<std::string, int> perAddress;
    std::uint64_t nextId = 1;

    // Covers jobs and stopping, which the loop thread, the workers and stop() share.
    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    bool stopping = false;  // under jobsMutex

    explicit Loop(HttpServer& o) : owner(o) {}

    const HttpServerOptions& options() const { return owner.options_; }

    // ---- the worker side

    void workerLoop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(jobsMutex);
                jobsReady.wait(lock, [this] { return stopping || !jobs.empty(); });
                // Checked before the queue, so jobs still waiting at shutdown are dropped; a job
                // already taken runs to its end.
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            HttpResponse response;
            try {
                // Runs outside the lock, so other workers can take jobs and the loop can queue
                // more. Several workers may be in the handler at the same time.
                response = owner.handler_(job.request);
            } catch (...) {
                response = refusal(500, "internal error");
            }
            mailbox->post({job.connection, std::move(response), job.keepAlive});
        }
    }

    // HTTP/1.1 keeps the connection unless told otherwise; 1.0 closes it unless asked to keep it.
    static bool keepAliveOf(const HttpRequest& r, bool http10) {
        const auto connection = r.header("connection");
        if (connection && listsToken(*connection, "close")) return false;
        if (http10) return connection && listsToken(*connection, "keep-alive");
        return true;
    }

    // Called from the loop thread for protocol errors and from workers when a handler throws, so a
    // custom refusal function must cope with calls from several threads at once.
    HttpResponse refusal(int status, const std::string& reason) const {
        if (options().refusal) return options().refusal(status, reason);
        HttpResponse r;
        r.status = status;
        r.contentType = "text/plain";
        r.body = reason;
        return r;
    }

    // ---- the loop side

    static void onWake(evutil_socket_t fd, short, void* self) {
        auto* loop = static_cast<Loop*>(self);
        std::uint64_t count = 0;
        // The counter is reset before the replies are taken. The other way round, a reply posted
        // between the two steps would have its wake-up consumed here and would wait in the mailbox
        // until something else woke the loop.
        [[maybe_unused]] auto n = ::read(fd, &count, sizeof count);
        std::vector<Done> finished;
        bool stop = false;
        {
            std::lock_guard lock(loop->mailbox->mutex);
            // Taken out under the lock but answered after it is released: answer() may start the
            // next pipelined request, whose quick handler may post a reply at once and lock this
            // same mutex.
            finished.swap(loop->mailbox->done);
            stop = loop->mailbox->stopLoop;
        }
        // Replies taken in this round are dropped too, as run() is about to close their
        // connections.
        if (stop) {
            event_base_loopbreak(loop->base);
            return;
        }
        for (auto& d : finished) {
            auto it = loop->connections.find(d.connection);
            if (it == loop->connections.end()) continue;  // the client went away meanwhile
            loop->answer(*it->second, d.response, d.keepAlive);
        }
    }

    // Out of descriptors (or another accept failure): the waiting connection would keep the listener
    // readable and the loop spinning, so accepting pauses for a moment.
    static void onAcceptError(evconnlistener* listener, void* self) {
        auto* loop = static_cast<Loop*>(self);
        evconnlistener_disable(listener);
        // 100'000 microseconds, a tenth of a second. Connections that arrive meanwhile wait in the
        // listen backlog.
        const timeval pause{0, 100'000};
        evtimer_add(loop->resumeAccepting, &pause);
    }
    static void onResumeAccepting(evutil_socket_t, short, void* self) {
        evconnlistener_enable(static_cast<Loop*>(self)->listener);
    }

    static void onAccept(evconnlistener*, evutil_socket_t fd, sockaddr* sa, int, void* self) {
        static_cast<Loop*>(self)->accept(fd, sa);
    }

    void accept(evutil_socket_t fd, sockaddr* sa) {
        const std::string address = addressOf(sa);
        // Looked up with count first, because operator[] alone would leave an entry behind for an
        // address that is then refused.
        const int fromAddress = perAddress.count(address) ? perAddress[address] : 0;
        if (static_cast<int>(connections.size()) >= options().maxConnections ||
            fromAddress >= options().maxConnectionsPerAddress) {
            // Refused at once and closed; a full server must not spend a slot on a refusal.
            const std::string text = serialise(refusal(503, "too many connections"), false);
            // MSG_DONTWAIT keeps a refused client from blocking the loop, and MSG_NOSIGNAL turns a
            // broken connection into an error instead of SIGPIPE. The reply is sent as far as it
            // goes; the socket is closed either way.
            [[maybe_unused]] auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(fd, SHUT_WR);
            evutil_closesocket(fd);
            return;
        }
        const int one = 1;
        // Without this, a small reply could be held back until the client acknowledges earlier
        // data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto conn = std::make_unique<Connection>();
        conn->loop = this;
        // Ids are not reused, so a late reply for a closed connection finds nothing, rather than a
        // newer client on the same descriptor.
        conn->id = nextId++;
        conn->address = address;
        // From here the bufferevent owns the socket and closes it when freed; if it could not be
        // created, the socket is still ours to close.
        conn->bev = bufferevent_socket_new(base, fd, BEV_OPT_CLOSE_ON_FREE);
        if (!conn->bev) {
            evutil_closesocket(fd);
            return;
        }
        conn->timer = evtimer_new(base, &Loop::onTimer, conn.get());
        bufferevent_setcb(conn->bev, &Loop::onRead, &Loop::onWritten, &Loop::onEvent, conn.get());
        // At this much unread input libevent stops reading the socket, and it goes on when
        // readable() drains some. This is what slows a client that pipelines faster than it is
        // answered.
        bufferevent_setwatermark(conn->bev, EV_READ, 0, kMaxBufferedInput);
        const timeval writeTimeout = toTimeval(options().idleTimeout);
        // Only writing gets a libevent timeout, which arrives in onEvent and closes the
        // connection. Deadlines for reading depend on the state and run on the connection's own
        // timer.
        bufferevent_set_timeouts(conn->bev, nullptr, &writeTimeout);
        bufferevent_enable(conn->bev, EV_READ | EV_WRITE);
        // Counted only once the connection is sure to be kept; close() takes it off again.
        ++perAddress[address];
        Connection& c = *conn;
        connections.emplace(c.id, std::move(conn));
        arm(c, options().idleTimeout);
    }

    // Adding a timer that is already pending moves its deadline, so a connection has at most one.
    void arm(Connection& c, std::chrono::milliseconds after) {
        const timeval tv = toTimeval(after);
        evtimer_add(c.timer, &tv);
    }

    // Frees the timer and the bufferevent first, as their callbacks hold a raw pointer to the
    // connection. The reference is dead afterwards: whoever calls this, or a method that may end
    // here, must return without touching c.
    void close(Connection& c) {
        if (c.timer) event_free(c.timer);
        if (c.bev) bufferevent_free(c.bev);
        auto it = perAddress.find(c.address);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        connections.erase(c.id);  // destroys c
    }

    static void onTimer(evutil_socket_t, short, void* self) {
        auto& c = *static_cast<Connection*>(self);
        Loop& loop = *c.loop;
        switch (c.state) {
            case State::Idle:
            case State::Lingering:
            case State::Closing:
                loop.close(c);
                break;
            case State::Reading:
                loop.refuse(c, 408, "request not complete in time");
                break;
            // The timer is removed before a request is handed over, so a handler has no deadline
            // here.
            case State::Handling:
                break;
        }
    }

    static void onRead(bufferevent*, void* self) {
        auto& c = *static_cast<Connection*>(self);
        c.loop->readable(c);
    }

    static void onWritten(bufferevent*, void* self) {
        auto& c = *static_cast<Connection*>(self);
        Loop& loop = *c.loop;
        // The output has drained, so the last reply is with the kernel and the closing can go on.
        if (c.state == State::Closing) {
            loop.linger(c);
        } else if (c.state == State::Idle) {
            loop.readable(c);  // output drained below its bound: take the next pipelined request
        }
    }

    static void onEvent(bufferevent*, short what, void* self) {
        auto& c = *static_cast<Connection*>(self);
        Loop& loop = *c.loop;
        if (what & BEV_EVENT_EOF) {
            // Remembered for later: while a request is being handled nothing is closed, and
            // answer() still sends its reply. In Closing, linger() sees the flag and closes
            // without waiting.
            c.readClosed = true;
            if (c.state == State::Lingering) return loop.close(c);
            if (c.state == State::Idle || c.state == State::Reading) loop.readable(c);
            return;
        }
        // A reset, a failed write, or a reply the client did not read in time.
        loop.close(c);
    }

    // Sends what is buffered, then stops writing and drops the client's input until it closes.
    void closeAfterWrite(Connection& c) {
        c.state = State::Closing;
        if (evbuffer_get_length(bufferevent_get_output(c.bev)) == 0) return linger(c);
        arm(c, options().idleTimeout);
    }

    // Only the sending side is shut, which tells the client the reply is complete. Input already
    // buffered is dropped, and the read limit is lifted (0 means none) because lingerBudget now
    // bounds the input instead.
    void linger(Connection& c) {
        c.state = State::Lingering;
        if (c.readClosed) return close(c);
        ::shutdown(bufferevent_getfd(c.bev), SHUT_WR);
        c.lingerBudget = kMaxBufferedInput;
        evbuffer_drain(bufferevent_get_input(c.bev), evbuffer_get_length(bufferevent_get_input(c.bev)));
        bufferevent_setwatermark(c.bev, EV_READ, 0, 0);
        arm(c, kLinger);
    }

    // Always ends the connection: after a request that could not be parsed, there is no telling
    // where the next one starts. The connection may be gone on return, so callers in readable()
    // return at once.
    void refuse(Connection& c, int status, const std::string& reason) {
        evtimer_del(c.timer);
        const std::string text = serialise(refusal(status, reason), false);
        bufferevent_write(c.bev, text.data(), text.size());
        closeAfterWrite(c);
    }

    // Content-Length is taken from the body, so the client knows where the reply ends and where
    // the next one begins on a kept connection. Keeping it open needs no header, being the default
    // in HTTP/1.1; only closing is announced.
    static std::string serialise(const HttpResponse& r, bool keepAlive) {
        std::string out;
        out.reserve(160 + r.body.size());
        out += "HTTP/1.1 ";
        out += std::to_string(r.status);
        out += ' ';
        out += reasonPhrase(r.status);
        out += "\r\nContent-Type: ";
        out += r.contentType;
        out += "\r\nContent-Length: ";
        out += std::to_string(r.body.size());
        out += "\r\n";
        for (const auto& [name, value] : r.headers) {
            out += name;
            out += ": ";
            out += value;
            out += "\r\n";
        }
        if (!keepAlive) out += "Connection: close\r\n";
        out += "\r\n";
        out += r.body;
        return out;
    }

    void answer(Connection& c, const HttpResponse& response, bool keepAlive) {
        // A connection that was not waiting for a reply, or is already closing, ignores one.
        if (c.state != State::Handling) return;
        evbuffer* input = bufferevent_get_input(c.bev);
        // A half-closed client gets its last reply marked as the end of the connection.
        if (c.readClosed && evbuffer_get_length(input) == 0) keepAlive = false;
        const std::string text = serialise(response, keepAlive);
        bufferevent_write(c.bev, text.data(), text.size());
        if (!keepAlive) return closeAfterWrite(c);
        // Must come before readable(), which ignores a connection that is still Handling. If the
        // next request is already buffered, readable() replaces the idle deadline with that
        // request's own.
        c.state = State::Idle;
        arm(c, options().idleTimeout);
        readable(c);
    }

    // Reads as many whole requests as the input holds, one at a time: the next is taken only when the
    // reply to the previous one is queued.
    void readable(Connection& c) {
        evbuffer* input = bufferevent_get_input(c.bev);
        if (c.state == State::Lingering) {
            const std::size_t n = evbuffer_get_length(input);
            evbuffer_drain(input, n);
            // A client that keeps sending after its refusal is cut off.
            if (n >= c.lingerBudget) return close(c);
            // The budget starts at 65536: a client that sends 40000 bytes leaves 25536, and 30000
            // more use that up and close the connection.
            c.lingerBudget -= n;
            return;
        }
        // While a request is handled its successors stay in the buffer; taking them one at a time
        // keeps the replies in the order of the requests.
        if (c.state != State::Idle && c.state != State::Reading) return;
        // Nothing is lost by returning: onWritten calls again when the output has drained.
        if (evbuffer_get_length(bufferevent_get_output(c.bev)) > kMaxBufferedOutput) return;

        if (c.bodyToSkip > 0) {
            const std::size_t n = std::min(c.bodyToSkip, evbuffer_get_length(input));
            evbuffer_drain(input, n);
            c.bodyToSkip -= n;
            if (c.bodyToSkip > 0) {
                if (c.readClosed) return close(c);
                return;
            }
        }
        // Empty lines between requests are allowed and skipped.
        for (;;) {
            const std::size_t len = evbuffer_get_length(input);
            if (len == 0) break;
            char first;
            evbuffer_copyout(input, &first, 1);
            if (first != '\r' && first != '\n') break;
            evbuffer_drain(input, 1);
        }
        const std::size_t available = evbuffer_get_length(input);
        if (available == 0) {
            if (c.readClosed) {
                // Replies still waiting to go out are sent before the connection ends.
                if (evbuffer_get_length(bufferevent_get_output(c.bev)) == 0) return close(c);
                return closeAfterWrite(c);
            }
            if (c.state == State::Reading) {
                c.state = State::Idle;
                arm(c, options().idleTimeout);
            }
            return;
        }
        if (c.state == State::Idle) {
            // The deadline covers the whole request from its first byte; slow senders do not extend it.
            c.state = State::Reading;
            arm(c, options().requestTimeout);
        }

        // Nothing is drained until the head is complete, so each call parses it again from its
        // first byte. The window bounds that work, and the 4 spare bytes are room for the two line
        // endings, after the request line and on the empty line.
        const std::size_t window = std::min(available, options().maxRequestLine + options().maxHeaderBytes + 4);
        // Makes the window one contiguous block. The string views below point into it and hold
        // only until the buffer is next changed.
        const char* data = reinterpret_cast<const char*>(evbuffer_pullup(input, static_cast<ev_ssize_t>(window)));
        const std::string_view text(data, window);

        const auto lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos) {
            // No line end yet and already more than a line may hold, so waiting for more cannot
            // help.
            if (available > options().maxRequestLine) return refuse(c, 414, "request line too long");
            if (c.readClosed) return close(c);
            return;
        }
        std::string_view line = text.substr(0, lineEnd);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > options().maxRequestLine) return refuse(c, 414, "request line too long");

        // Header lines up to the empty one.
        HttpRequest request;
        std::size_t pos = lineEnd + 1;
        std::size_t headerBytes = 0;
        bool complete = false;
        while (pos < text.size()) {
            const auto end = text.find('\n', pos);
            if (end == std::string_view::npos) break;
            std::string_view h = text.substr(pos, end - pos);
            // Counts the line endings too, so many short lines reach the limit as surely as one
            // long one.
            headerBytes += end + 1 - pos;
            pos = end + 1;
            if (!h.empty() && h.back() == '\r') h.remove_suffix(1);
            if (h.empty()) {
                complete = true;
                break;
            }
            if (headerBytes > options().maxHeaderBytes) return refuse(c, 400, "headers too large");
            if (request.headers.size() >= options().maxHeaders) return refuse(c, 400, "too many headers");
            const auto colon = h.find(':');
            if (colon == std::string_view::npos || colon == 0) return refuse(c, 400, "malformed header");
            std::string name(h.substr(0, colon));
            for (char& ch : name) {
                // Refuses "Name : value" and also header lines continued with leading blanks,
                // since the blank falls before the colon.
                if (ch == ' ' || ch == '\t') return refuse(c, 400, "malformed header");
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            std::string_view value = h.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            request.headers.emplace_back(std::move(name), std::string(value));
        }
        if (!complete) {
            // The sum is all that follows the request line. When the window is full without an
            // empty line, at least maxHeaderBytes + 2 bytes follow, so an endless head is refused
            // here instead of being waited for.
            if (pos - (lineEnd + 1) + (text.size() - pos) > options().maxHeaderBytes)
                return refuse(c, 400, "headers too large");
            if (c.readClosed) return close(c);
            return;
        }

        // METHOD SP target SP HTTP/1.x
        const auto sp1 = line.find(' ');
        // In "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from 4. A third space ends up in the version and fails the comparison there.
        const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
        if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || sp1 == 0 || sp2 == sp1 + 1)
            return refuse(c, 400, "malformed request line");
        const std::string_view method = line.substr(0, sp1);
        const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string_view version = line.substr(sp2 + 1);
        if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(c, 400, "unsupported HTTP version");
        // The target is not empty here, as two adjacent spaces were refused above, so front() is
        // valid.
        if (target.front() != '/') return refuse(c, 400, "malformed request target");
        const bool http10 = version == "HTTP/1.0";
        request.method = std::string(method);
        const auto question = target.find('?');
        // Cut at the question mark before decoding, so %3F stays part of the path. A plus sign in
        // the path is kept; only in the query does it mean a space.
        request.path = percentDecode(target.substr(0, question), false);
        if (question != std::string_view::npos) request.query = parseQuery(target.substr(question + 1));

        // No request here carries a body; a small one is skipped, a chunked or large one refused.
        std::size_t body = 0;
        if (request.header("transfer-encoding")) return refuse(c, 411, "a body needs a Content-Length");
        if (const auto length = request.header("content-length")) {
            // At most 12 digits, so the value stays below 10^12 and std::stoull can neither
            // overflow nor throw.
            if (length->empty() || length->size() > 12 ||
                !std::all_of(length->begin(), length->end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                return refuse(c, 400, "bad Content-Length");
            body = std::stoull(*length);
            if (body > options().maxBody) return refuse(c, 413, "body too large");
        }

        // Ends the life of line, target and the other views; what is needed later has been copied
        // into request or into http10.
        evbuffer_drain(input, pos);
        c.bodyToSkip = body;
        if (c.bodyToSkip > 0) {
            // With a Content-Length of 100 and 30 bytes already here, 70 remain in bodyToSkip for
            // later calls.
            const std::size_t n = std::min(c.bodyToSkip, evbuffer_get_length(input));
            evbuffer_drain(input, n);
            c.bodyToSkip -= n;
        }
        evtimer_del(c.timer);
        c.state = State::Handling;
        const bool keepAlive = keepAliveOf(request, http10);
        if (options().quick) {
            // Holds the mailbox and the id but not the connection, so it can be called from any
            // thread, even after the client has left or the server has stopped.
            HttpReply reply = [box = mailbox, id = c.id, keepAlive](HttpResponse r) {
                box->post({id, std::move(r), keepAlive});
            };
            bool taken = false;
            try {
                // Runs on the loop thread, so every other connection waits while it does. True
                // means it has taken over the reply, now or later; false sends the request on to a
                // worker.
                taken = options().quick(request, reply);
            } catch (...) {
                // Posted like any other reply instead of answered here, which would call
                // readable() from within itself.
                mailbox->post({c.id, refusal(500, "internal error"), keepAlive});
                return;
            }
            if (taken) return;
        }
        {
            std::lock_guard lock(jobsMutex);
            jobs.push_back({c.id, std::move(request), keepAlive});
        }
        // Notified after the lock is released, so the worker does not wake just to wait for the
        // mutex.
        jobsReady.notify_one();
    }

    // Runs on the loop thread until stop().
    void run() {
        event_base_dispatch(base);
        // Connections still open are dropped; their pending jobs find no connection.
        while (!connections.empty()) close(*connections.begin()->second);
    }
};

HttpServer::HttpServer(HttpServerOptions options, Handler handler)
    : options_(std::move(options)),
      handler_(std::move(handler)) {}

// stop() returns at once when nothing is running, so stopping by hand first does no harm.
HttpServer::~HttpServer() { stop(); }

// Binds, starts the threads and returns the port in use. Failures to resolve or bind throw before
// any thread exists and leave loop_ empty, so start() can be called again.
int HttpServer::start() {
    if (loop_) throw std::runtime_error("the server is already running");
    auto loop = std::make_unique<Loop>(*this);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(options_.port);
    const std::string where = options_.host + ":" + service;
    if (getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("cannot bind " + where + ": unknown address");

    loop->base = event_base_new();
    if (!loop->base) {
        freeaddrinfo(found);
        throw std::runtime_error("cannot start the event loop");
    }
    // A host may resolve to several addresses, IPv4 and IPv6; the first that can be bound is used.
    for (addrinfo* a = found; a && !loop->listener; a = a->ai_next)
        loop->listener =
            evconnlistener_new_bind(loop->base, &Loop::onAccept, loop.get(), LEV_OPT_CLOSE_ON_FREE | LEV_OPT_REUSEABLE,
                                    1024, a->ai_addr, static_cast<int>(a->ai_addrlen));
    freeaddrinfo(found);
    if (!loop->listener) {
        const std::string why = std::strerror(errno);
        event_base_free(loop->base);
        throw std::runtime_error("cannot bind " + where + ": " + why);
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    // Asks the socket itself, because with port 0 the system picks a free one.
    getsockname(evconnlistener_get_fd(loop->listener), reinterpret_cast<sockaddr*>(&bound), &boundLength);
    const int port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                       : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    loop->resumeAccepting = evtimer_new(loop->base, &Loop::onResumeAccepting, loop.get());
    evconnlistener_set_error_cb(loop->listener, &Loop::onAcceptError);
    loop->mailbox->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // EV_PERSIST keeps the event registered after each wake-up; without it the loop would hear
    // only the first.
    loop->wakeEvent = event_new(loop->base, loop->mailbox->fd, EV_READ | EV_PERSIST, &Loop::onWake, loop.get());
    event_add(loop->wakeEvent, nullptr);

    const int threads = std::max(1, options_.threads);
    for (int i = 0; i < threads; ++i) loop->workers.emplace_back([l = loop.get()] { l->workerLoop(); });
    // The callback runs on the loop thread before any event is handled, so thread settings made
    // there apply from the first connection on. The raw pointer stays good when loop_ takes
    // ownership, as the Loop itself does not move.
    loop->thread = std::thread([l = loop.get(), started = options_.loopStarted] {
        if (started) started();
        l->run();
    });
    loop_ = std::move(loop);
    return port;
}

// The order matters: the loop ends first, so no new jobs come in, then the workers, and only then
// are the listener and events freed, with no thread left to use them. It joins those threads, so
// it must not be called from one of them.
void HttpServer::stop() {
    if (!loop_) return;
    {
        std::lock_guard lock(loop_->mailbox->mutex);
        // Set under the mutex and followed by a wake-up of its own, since post() wakes the loop
        // only for the first waiting reply.
        loop_->mailbox->stopLoop = true;
    }
    loop_->mailbox->wake();
    loop_->thread.join();
    {
        std::lock_guard lock(loop_->jobsMutex);
        loop_->stopping = true;
    }
    // Wakes every worker, as each must see stopping and leave.
    loop_->jobsReady.notify_all();
    for (auto& w : loop_->workers) w.join();
    evconnlistener_free(loop_->listener);
    event_free(loop_->resumeAccepting);
    event_free(loop_->wakeEvent);
    {
        // Replies that come later find no loop.
        std::lock_guard lock(loop_->mailbox->mutex);
        loop_->mailbox->open = false;
        loop_->mailbox->done.clear();
    }
    // Comes after everything registered with the base has been freed.
    event_base_free(loop_->base);
    loop_.reset();
}

}  // namespace vollary::server
