// Connections as an operator's review probes them: slow and idle clients, floods, pipelines and
// half-closed sockets, against the server on a loopback port with short deadlines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

using namespace std::chrono_literals;

// A plain socket, for what an HTTP client library would not send.
class RawClient {
public:
    // Nothing is asserted here; a failed connect shows only in connected(). A successful one means
    // the system completed the handshake, which can happen before the server has accepted the
    // connection.
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() {
        // A moved-from client holds -1 and so closes nothing.
        if (fd_ >= 0) ::close(fd_);
    }
    // Needed because the tests keep clients in vectors, which move their elements when they grow.
    // Clearing the source's descriptor stops its destructor from closing the socket the new object
    // now owns.
    RawClient(RawClient&& other) noexcept : fd_(other.fd_), connected_(other.connected_) { other.fd_ = -1; }
    RawClient(const RawClient&) = delete;

    bool connected() const { return connected_; }
    // False once the server has closed or reset the connection.
    bool send(std::string_view data) {
        // One call may take only part of the data, so the rest is offered again until all of it is
        // handed to the system.
        while (!data.empty()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the test process instead of returning an error.
            const auto n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Ends only the sending direction: the server sees the end of the input while replies can
    // still be read.
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // Everything until the server closes, or what came within the time allowed.
    std::string readUntilClosed(std::chrono::milliseconds within = 10s) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + within;
        // Waits in slices of 100 ms so that the deadline is looked at between reads; a call can
        // overrun it by about one slice. The bytes go to a local string, so anything readReplies
        // has already taken is not returned here.
        while (std::chrono::steady_clock::now() < end) {
            if (!readSome(out, 100ms)) break;
        }
        return out;
    }
    // Reads until `count` whole replies are in (or the time is up) and returns them.
    std::vector<std::string> readReplies(std::size_t count, std::chrono::milliseconds within = 10s) {
        const auto end = std::chrono::steady_clock::now() + within;
        for (;;) {
            // buffer_ is kept between calls and is split from its start each time, so a later call
            // returns the earlier replies again, and `count` is the total since the connection
            // opened. More than `count` may come back if they have arrived.
            auto replies = split(buffer_);
            if (replies.size() >= count || std::chrono::steady_clock::now() >= end) return replies;
            if (!readSome(buffer_, 100ms) && split(buffer_).size() < count) {
                if (closed_) return split(buffer_);
            }
        }
    }
    bool closedByServer(std::chrono::milliseconds within = 10s) {
        // Reads and discards what is left, since the end of the stream is seen only after the data
        // before it. Returns false if the server kept the connection open for the whole time
        // allowed.
        readUntilClosed(within);
        return closed_;
    }

    static int status(const std::string& reply) {
        // In "HTTP/1.1 200 OK" the code occupies positions 9 to 11. An empty or cut-off reply
        // gives 0, which matches no expected status, so the test fails with a plain comparison.
        return reply.size() > 12 ? std::atoi(reply.substr(9, 3).c_str()) : 0;
    }
    static json body(const std::string& reply) {
        const auto start = reply.find("\r\n\r\n");
        // Parse exceptions are off: a missing or malformed body gives a discarded value.
        return json::parse(start == std::string::npos ? "" : reply.substr(start + 4), nullptr, false);
    }
    static bool hasHeader(const std::string& reply, const std::string& line) {
        // The + 2 keeps the line end of the last header, so that one can match too. Both line ends
        // are part of the search, so only a complete line counts, with the same case and spacing.
        // Without a blank line npos + 2 wraps to 1, and the answer is false.
        return reply.substr(0, reply.find("\r\n\r\n") + 2).find("\r\n" + line + "\r\n") != std::string::npos;
    }

private:
    // False when the connection ended; true when data came or the wait ran out.
    bool readSome(std::string& out, std::chrono::milliseconds wait) {
        // The wait goes entirely into the microseconds field, so it must stay below one second:
        // 100 ms becomes 100000. It must not be zero either, as a zero SO_RCVTIMEO means waiting
        // without limit.
        timeval tv{0, static_cast<suseconds_t>(std::chrono::microseconds(wait).count())};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char chunk[16384];
        const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            out.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        // A receive timeout is reported as EAGAIN or EWOULDBLOCK. It counts as still open, so the
        // callers go on until their own deadline.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        // Reached on an orderly close (recv gives 0) and on errors such as a reset; the tests
        // treat both as closed by the server.
        closed_ = true;
        return false;
    }
    // Whole replies (headers and a body of Content-Length bytes) at the front of the text.
    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> out;
        std::size_t pos = 0;
        for (;;) {
            const auto headEnd = text.find("\r\n\r\n", pos);
            if (headEnd == std::string::npos) break;
            const auto cl = text.find("Content-Length: ", pos);
            // A length found beyond this header block belongs to a later reply, so it must not be
            // used for this one.
            if (cl == std::string::npos || cl > headEnd) break;
            // 16 is the length of "Content-Length: "; stoul stops at the carriage return after the
            // digits.
            const auto length = std::stoul(text.substr(cl + 16));
            // The body has not fully arrived. The partial reply is left out and found again from
            // the start once more bytes are in the buffer.
            if (headEnd + 4 + length > text.size()) break;
            out.push_back(text.substr(pos, headEnd + 4 + length - pos));
            pos = headEnd + 4 + length;
        }
        return out;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    // All bytes read by readReplies since the connection opened, including replies it has already
    // returned.
    std::string buffer_;
};

std::string getRequest(const std::string& target, const std::string& extraHeaders = "") {
    // Each extra header must bring its own line end, because the final one written here is the
    // blank line that completes the request. As HTTP/1.1, the connection stays open afterwards
    // unless a header says otherwise.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

// The server of ServerTest with its connection limits and deadlines set per test.
class ConnectionTest : public ServerTest {
protected:
    // Replaces the base set-up, so no server runs until the test calls serve(). The port, the
    // storage and the request helpers are usable only after that.
    void SetUp() override {}

    void serve(ServerOptions options) {
        // The directory is kept when a test serves more than once, so a later server opens the
        // same database file.
        if (dir_.empty()) dir_ = freshDirectory();
        // The server works on a reference to this store. Before a second call the old server must
        // be gone, or replacing the store would destroy it under a running server.
        storage_ = std::make_unique<SqliteRankingStorage>(dir_ / "ranking.db");
        // Port 0 lets the system choose a free port, which start() returns, so tests do not
        // collide on a fixed number.
        options.port = 0;
        if (options.threads == 0) options.threads = 2;
        server_ = std::make_unique<RankingServer>(*storage_, options);
        port_ = server_->start();
    }
    // Short enough for timeouts to be seen within the 10 s that reads allow. Tests about something
    // other than a timeout raise the value that would get in their way.
    static ServerOptions shortDeadlines() {
        ServerOptions o;
        o.requestTimeout = 500ms;
        o.idleTimeout = 1000ms;
        return o;
    }
};

TEST_F(ConnectionTest, IdleAndSlowClientsDoNotHoldUpOthers) {
    // Two request threads; far more idle and trickling connections than that.
    ServerOptions options = shortDeadlines();
    options.requestTimeout = 30s;
    options.idleTimeout = 30s;
    // The 60 idle and 30 slow connections all come from the loopback address, so the cap per
    // address has to lie above 90.
    options.maxConnectionsPerAddress = 200;
    serve(options);
    std::vector<RawClient> idle, slow;
    for (int i = 0; i < 60; ++i) idle.emplace_back(port_);
    for (int i = 0; i < 30; ++i) {
        slow.emplace_back(port_);
        // There is no line end, so the request stays unfinished, and each round adds just one more
        // byte to it.
        slow.back().send("GET /game/ranking/global/1?token=sl");
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& s : slow) s.send("o");
        // Served at once although every slow request is still open.
        EXPECT_EQ(score("dev-" + std::to_string(round), "Wren", 10 + round).status, 200);
        // Round r posts 10 + r points for a new player, so each newcomer goes ahead of dev-0 with
        // its 10, whose position runs 1, 2, 3. The ranking thus shows that each post took effect,
        // not only that it was answered.
        EXPECT_EQ(ranking("global", "dev-0").body.at("my_position"), round + 1);
    }
    for (auto& c : idle) EXPECT_TRUE(c.connected());
}

TEST_F(ConnectionTest, ARequestNotWholeByItsDeadlineGets408EvenWhileBytesTrickleIn) {
    serve(shortDeadlines());
    RawClient client(port_);
    client.send("GET /game/ranking/global/1?token=");
    std::vector<std::string> replies;
    // A byte every 50 ms would go on for minutes; the deadline is for the whole request.
    for (int i = 0; i < 400 && replies.empty(); ++i) {
        // A failed send means the server has already ended the connection; the reply is then
        // collected below.
        if (!client.send("x")) break;
        std::this_thread::sleep_for(50ms);
        // Even with 1 ms allowed, the call may spend one read slice of up to 100 ms, so a round
        // can take about 150 ms. The deadline of 500 ms passes after a few rounds.
        replies = client.readReplies(1, 1ms);
    }
    // Returns at once if the loop already has the reply in the buffer; otherwise it waits for it
    // with the normal limit.
    replies = client.readReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(RawClient::status(replies[0]), 408);
    EXPECT_EQ(RawClient::body(replies[0]).at("status"), -1);
    EXPECT_TRUE(client.closedByServer());
}

TEST_F(ConnectionTest, IdleConnectionsAreClosedAfterTheIdleTime) {
    serve(shortDeadlines());
    RawClient silent(port_);
    // This client never sends a byte, so the close cannot depend on a request having begun.
    EXPECT_TRUE(silent.closedByServer());
    // A kept-alive connection after its reply as well.
    RawClient kept(port_);
    kept.send(getRequest("/game/ranking/global/1?token=t"));
    EXPECT_EQ(kept.readReplies(1).size(), 1u);
    EXPECT_TRUE(kept.closedByServer());
}

TEST_F(ConnectionTest, OversizedLinesAndHeadersAreAnsweredAtOnce) {
    // The request deadline is far off, so a reply shows the server did not wait for it.
    ServerOptions options = shortDeadlines();
    options.requestTimeout = 60s;
    options.idleTimeout = 60s;
    serve(options);
    struct Case {
        const char* what;
        std::string sent;  // never finished by the client
        int status;
    };
    // A hundred short lines come to about 1.5 kB, far less than the 20000 bytes of the single big
    // header, so this case tests the number of headers and not their size. No blank line follows,
    // so the request never becomes complete.
    std::string manyHeaders = "GET /game/ranking/global/1?token=t HTTP/1.1\r\n";
    for (int i = 0; i < 100; ++i) manyHeaders += "X-Flood-" + std::to_string(i) + ": 1\r\n";
    const std::vector<Case> cases{
        {"request line over 8 KiB, no line end yet", "GET /game/ranking/global/1?token=" + std::string(9000, 't'), 414},
        {"request line over 8 KiB", getRequest("/game/ranking/global/1?token=" + std::string(9000, 't')), 414},
        {"one header over the total", "GET / HTTP/1.1\r\nX-Big: " + std::string(20000, 'h'), 400},
        {"too many headers", manyHeaders, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each case, since the server closes it after the refusal.
        RawClient client(port_);
        client.send(c.sent);
        const auto replies = client.readReplies(1);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(RawClient::status(replies[0]), c.status);
        EXPECT_EQ(RawClient::body(replies[0]).at("status"), -1);
        EXPECT_TRUE(RawClient::hasHeader(replies[0], "Connection: close"));
        EXPECT_TRUE(client.closedByServer());
    }
}

TEST_F(ConnectionTest, AHeaderFloodIsCutOffWithoutBeingRead) {
    ServerOptions options = shortDeadlines();
    options.requestTimeout = 60s;
    serve(options);
    RawClient client(port_);
    client.send("GET /game/ranking/global/1?token=t HTTP/1.1\r\n");
    // 64 MB of header lines: the server answers and stops reading long before the end.
    const std::string chunk = "X-Flood: " + std::string(1000, 'f') + "\r\n";
    std::string block;
    for (int i = 0; i < 64; ++i) block += chunk;
    // Counts only blocks handed over completely. A block is 64 lines of 1011 bytes, 64704 in all,
    // so reaching the bound would take over a thousand of them. Ending below it means that a send
    // failed because the server had closed.
    std::size_t sent = 0;
    while (sent < 64u * 1024 * 1024 && client.send(block)) sent += block.size();
    EXPECT_LT(sent, 64u * 1024 * 1024);
    const std::string reply = client.readUntilClosed();
    EXPECT_EQ(RawClient::status(reply), 400);
    // Still serving.
    EXPECT_EQ(ranking("global", "t").status, 200);
}

TEST_F(ConnectionTest, PipelinedRequestsAreAnsweredInOrder) {
    serve(shortDeadlines());
    RawClient client(port_);
    std::string batch;
    // p0 posts 100 points and p19 posts 81, so p19 belongs in position 20, but only if all twenty
    // posts were handled before the ranking request that follows them.
    for (int i = 0; i < 20; ++i)
        batch += getRequest("/game/score/1?token=p" + std::to_string(i) + "&points=" + std::to_string(100 - i) +
                            "&mode=Arcade");
    batch += getRequest("/game/ranking/global/1?token=p19");
    batch += getRequest("/nowhere");
    batch += getRequest("/game/score/1?token=p0&points=x");
    client.send(batch);
    // Twenty posts, one ranking, one unknown path and one bad post make 23. The last three have
    // replies of different kinds, so a swap among them would show.
    const auto replies = client.readReplies(23);
    ASSERT_EQ(replies.size(), 23u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RawClient::status(replies[i]), 200) << i;
    EXPECT_EQ(RawClient::body(replies[20]).at("my_position"), 20);
    EXPECT_EQ(RawClient::status(replies[21]), 404);
    EXPECT_EQ(RawClient::status(replies[22]), 400);
    // The final post has unreadable points and adds nothing: 20 results, not 21.
    EXPECT_EQ(storage_->resultCounts(1).all, 20);
}

TEST_F(ConnectionTest, AHalfClosedRequestIsAnsweredOnceAndStoredOnce) {
    serve(shortDeadlines());
    struct Case {
        const char* what;
        int requests;
    };
    // Runs on across both cases to give fresh tokens, h0 and then h1 to h3, and the expected
    // totals, 1 and then 4. A request handled twice would push the total above it.
    int stored = 0;
    for (const Case& c : {Case{"one request", 1}, Case{"three pipelined", 3}}) {
        SCOPED_TRACE(c.what);
        RawClient client(port_);
        std::string batch;
        for (int i = 0; i < c.requests; ++i)
            batch += getRequest("/game/score/1?token=h" + std::to_string(stored + i) + "&points=5&mode=Arcade");
        client.send(batch);
        // Comes before any reply is read, so the server may find the end of the input while
        // requests are still waiting to be answered.
        client.shutdownWrite();
        const auto replies = client.readReplies(static_cast<std::size_t>(c.requests));
        ASSERT_EQ(replies.size(), static_cast<std::size_t>(c.requests));
        for (const auto& r : replies) EXPECT_EQ(RawClient::status(r), 200);
        // Only the last reply is checked for this header; the client can send nothing more after
        // it.
        EXPECT_TRUE(RawClient::hasHeader(replies.back(), "Connection: close"));
        EXPECT_TRUE(client.closedByServer());
        stored += c.requests;
        EXPECT_EQ(storage_->resultCounts(1).all, stored);
    }
}

TEST_F(ConnectionTest, ConnectionCloseAndHttp10EndTheConnectionAfterTheReply) {
    serve(shortDeadlines());
    for (const std::string& request : {getRequest("/game/ranking/global/1?token=t", "Connection: close\r\n"),
                                       std::string("GET /game/ranking/global/1?token=t HTTP/1.0\r\n\r\n")}) {
        SCOPED_TRACE(request);
        RawClient client(port_);
        client.send(request);
        const std::string reply = client.readUntilClosed();
        EXPECT_EQ(RawClient::status(reply), 200);
        // The idle time of one second would close the connection as well, so the close alone
        // proves little. This header shows that the server chose to end the connection with the
        // reply.
        EXPECT_TRUE(RawClient::hasHeader(reply, "Connection: close"));
    }
}

TEST_F(ConnectionTest, ConnectionsOverTheCapsAreRefusedWith503) {
    struct Case {
        const char* what;
        int total;
        int perAddress;
    };
    // In each case one cap is 3 and the other 100, so the fourth connection can only hit the cap
    // being tested.
    for (const Case& c : {Case{"per address", 100, 3}, Case{"in total", 3, 100}}) {
        SCOPED_TRACE(c.what);
        ServerOptions options = shortDeadlines();
        // Keeps the three connections open while the fourth is tried; with the short idle time
        // they could be closed and free their slots.
        options.idleTimeout = 30s;
        options.maxConnections = c.total;
        options.maxConnectionsPerAddress = c.perAddress;
        // The server goes first because it refers to the store, and both go before serve() builds
        // new ones.
        server_.reset();
        storage_.reset();
        serve(options);
        std::vector<RawClient> open;
        for (int i = 0; i < 3; ++i) {
            open.emplace_back(port_);
            open.back().send(getRequest("/game/ranking/global/1?token=t"));
            // A completed connect does not show that the server has taken the connection. Its
            // reply does, so all three slots are in use before the next client arrives.
            ASSERT_EQ(open.back().readReplies(1).size(), 1u);  // accepted and counted
        }
        RawClient over(port_);
        // Nothing is sent first: the refusal comes on connecting, without waiting for a request.
        const std::string refused = over.readUntilClosed();
        EXPECT_EQ(RawClient::status(refused), 503);
        EXPECT_EQ(RawClient::body(refused).at("status"), -1);
        // A slot freed is a slot to use again.
        open.pop_back();
        std::optional<Reply> served;
        // Retried for up to 20 s: the freed slot shows once the server has seen the close.
        for (int i = 0; i < 1000 && !(served && served->status == 200); ++i) {
            // Each attempt opens a new connection, as a refused one is of no further use. A 503
            // also fills `served`, which is why the loop looks at the status and not just at
            // whether a reply came.
            httplib::Client client("127.0.0.1", port_);
            auto res = client.Get("/game/ranking/global/1?token=t");
            if (res) served = Reply{res->status, {}, {}};
            if (!served || served->status != 200) std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
    }
}

TEST_F(ConnectionTest, OnlyListedOriginsMayReadRepliesInABrowser) {
    ServerOptions options = shortDeadlines();
    options.allowedOrigins = {"https://play.example.org", "http://localhost:8080"};
    serve(options);
    struct Case {
        const char* what;
        std::string headers;
        // Empty means the header must be absent altogether, not present with some other value.
        std::optional<std::string> allowed;
    };
    const std::vector<Case> cases{
        {"listed origin", "Origin: https://play.example.org\r\n", "https://play.example.org"},
        {"second listed origin", "Origin: http://localhost:8080\r\n", "http://localhost:8080"},
        {"other origin", "Origin: https://evil.example.org\r\n", std::nullopt},
        {"listed origin with another port", "Origin: https://play.example.org:444\r\n", std::nullopt},
        {"no origin", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One target that succeeds, one refused for its points and one unknown path, so error
        // replies must follow the same rule; otherwise a page could not read why its request
        // failed.
        for (const char* target : {"/game/ranking/global/1?token=t", "/game/score/1?token=t&points=x", "/nowhere"}) {
            SCOPED_TRACE(target);
            RawClient client(port_);
            client.send(getRequest(target, c.headers));
            const auto replies = client.readReplies(1);
            ASSERT_EQ(replies.size(), 1u);
            if (c.allowed) {
                EXPECT_TRUE(RawClient::hasHeader(replies[0], "Access-Control-Allow-Origin: " + *c.allowed));
            } else {
                EXPECT_EQ(replies[0].find("Access-Control-Allow-Origin"), std::string::npos);
            }
        }
    }
}

TEST_F(ConnectionTest, NoOriginIsAllowedByDefault) {
    serve(shortDeadlines());
    RawClient client(port_);
    client.send(getRequest("/game/ranking/global/1?token=t", "Origin: https://play.example.org\r\n"));
    const auto replies = client.readReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    // The request is still served. Without the header it is the browser that keeps the reply from
    // the page.
    EXPECT_EQ(RawClient::status(replies[0]), 200);
    EXPECT_EQ(replies[0].find("Access-Control-Allow-Origin"), std::string::npos);
}

// A store that stops answering, for the health address.
class FailingStorage final : public RankingStorage {
public:
    // Atomic because the test sets it while the server's threads may be reading it.
    std::atomic<bool> down{false};
    void setName(int, const std::string&, const std::string&) override { fail(); }
    void recordScore(const ScoreRecord&) override { fail(); }
    void recordScores(const std::vector<ScoreRecord>&) override { fail(); }
    RankingView ranking(int, Board, std::chrono::system_clock::time_point, const std::string&, RankingShape) override {
        fail();
        return {};
    }
    ResultCounts resultCounts(int) override {
        fail();
        return {};
    }
    std::optional<std::string> nameOf(int, const std::string&) override {
        fail();
        return std::nullopt;
    }
    void checkHealth() override { fail(); }

private:
    void fail() {
        // Throws only while `down` is set, so one running server can be seen first healthy and
        // then failing.
        if (down) throw StorageError("disk I/O error");
    }
};

TEST(HealthTest, HealthAnswersOnlyWhileTheStoreAnswers) {
    FailingStorage storage;
    ServerOptions options;
    options.port = 0;
    options.log = [](const std::string&) {};
    RankingServer server(storage, options);
    const int port = server.start();
    httplib::Client client("127.0.0.1", port);
    auto up = client.Get("/health");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 200);
    EXPECT_EQ(json::parse(up->body), json({{"status", 0}}));
    // The server is not restarted: /health has to ask the store at each request, not remember an
    // earlier answer.
    storage.down = true;
    auto down = client.Get("/health");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503);
    EXPECT_EQ(json::parse(down->body, nullptr, false).value("status", 0), -1);
}

// A store that keeps score posts in the background: each write waits until the test finishes it.
class BackgroundStorage final : public RankingStorage {
public:
    void setName(int, const std::string&, const std::string&) override {}
    void recordScore(const ScoreRecord&) override {}
    void recordScores(const std::vector<ScoreRecord>&) override {}
    // Makes the server hand scores to recordScoreInBackground. The plain recordScore above keeps
    // nothing, so a post sent that way would never show up in next().
    bool writesInBackground() const override { return true; }
    void recordScoreInBackground(const ScoreRecord& record, WriteDone done) override {
        // Called from the server's side while the test thread waits in next(), so both lists are
        // touched only under the mutex.
        std::lock_guard lock(mutex_);
        // tokens_ and pending_ run in parallel: the same index is the same write, so they are
        // filled and emptied together.
        tokens_.push_back(record.token);
        pending_.push_back(std::move(done));
        arrived_.notify_all();
    }
    RankingView ranking(int, Board, std::chrono::system_clock::time_point, const std::string&, RankingShape) override {
        return {};
    }
    ResultCounts resultCounts(int) override { return {}; }
    std::optional<std::string> nameOf(int, const std::string&) override { return std::nullopt; }
    void checkHealth() override {}

    // The next write handed over, waited for with a generous deadline; empty when none came.
    std::optional<std::pair<std::string, WriteDone>> next() {
        std::unique_lock lock(mutex_);
        // The predicate also covers a write that arrived before the wait began, whose notification
        // has already passed.
        if (!arrived_.wait_for(lock, 30s, [&] { return !pending_.empty(); })) return std::nullopt;
        // The callback is moved out and later run by the caller, after the lock is released.
        auto write = std::make_pair(tokens_.front(), std::move(pending_.front()));
        tokens_.erase(tokens_.begin());
        pending_.erase(pending_.begin());
        return write;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> tokens_;
    std::vector<WriteDone> pending_;
};

// A post waiting on a write in the background is answered when the write ends, as it ended; a bad one
// never reaches the store.
TEST(BackgroundWriteTest, APostIsAnsweredWhenItsWriteEnds) {
    struct Case {
        const char* what;
        // What the write reports when it ends: a null pointer for success, otherwise the error
        // that decides the status of the reply.
        std::function<std::exception_ptr()> outcome;
        int status;
    };
    const std::vector<Case> cases{
        {"kept", [] { return std::exception_ptr(); }, 200},
        {"store out of reach", [] { return std::make_exception_ptr(StorageUnavailable("connection refused")); }, 503},
        {"store failed", [] { return std::make_exception_ptr(StorageError("disk I/O error")); }, 500},
    };
    BackgroundStorage storage;
    ServerOptions options;
    options.port = 0;
    std::mutex logMutex;
    std::vector<std::string> log;
    options.log = [&](const std::string& line) {
        // The log function may be called from the server's threads, so the lines are guarded. The
        // mutex and the list are declared before the server and so outlive it.
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
    options.logRequests = true;
    options.allowedOrigins = {"https://play.example.org"};
    RankingServer server(storage, options);
    const int port = server.start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sent from another thread because the call blocks until the write ends, and ending the
        // write is this thread's job.
        auto reply = std::async(std::launch::async, [&] {
            httplib::Client client("127.0.0.1", port);
            return client.Get("/game/score/1?token=secret-token&points=5",
                              httplib::Headers{{"Origin", "https://play.example.org"}});
        });
        auto write = storage.next();
        ASSERT_TRUE(write);
        EXPECT_EQ(write->first, "secret-token");
        // Only now can the reply be sent. The callback runs on the test thread, not on one of the
        // server's.
        write->second(c.outcome());
        auto res = reply.get();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // The fallback of 1 is neither 0 nor -1, so a body without a status fails in every case.
        EXPECT_EQ(json::parse(res->body).value("status", 1), c.status == 200 ? 0 : -1);
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "https://play.example.org");
    }
    httplib::Client client("127.0.0.1", port);
    // Sent without a helper thread: nobody would finish a write for it, so a prompt 400 shows that
    // the store was not involved.
    auto bad = client.Get("/game/score/1?token=t&points=many");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    // Stopped before the log is read, so that the lines of the last request are in.
    server.stop();
    std::lock_guard lock(logMutex);
    for (const auto& line : log) EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    // Three posts with good points and one bad make four request lines; the 503 and the 500 add
    // one each, which gives 6. The 400 counts as a request but not as a failure.
    EXPECT_EQ(log.size(), 6u);  // a line per request, and one per failure
}

// A write may end after the server has stopped and is gone; its reply then goes nowhere.
TEST(BackgroundWriteTest, AWriteEndingAfterTheServerIsGoneIsDropped) {
    BackgroundStorage storage;
    // Declared outside the block so that the callback and the pending reply outlive the server.
    std::optional<std::pair<std::string, RankingStorage::WriteDone>> write;
    std::future<httplib::Result> reply;
    {
        ServerOptions options;
        options.port = 0;
        options.log = [](const std::string&) {};
        RankingServer server(storage, options);
        const int port = server.start();
        // The port is captured by value, as this thread may still be running when the block and
        // its variables are gone.
        reply = std::async(std::launch::async, [port] {
            httplib::Client client("127.0.0.1", port);
            return client.Get("/game/score/1?token=t&points=5");
        });
        write = storage.next();
        ASSERT_TRUE(write);
    }
    // Reports success after the server has been destroyed, so the callback must cope without
    // touching it.
    write->second(nullptr);
    EXPECT_FALSE(reply.get());  // the connection was dropped with the server
}

}  // namespace
}  // namespace vollary::server::testing
