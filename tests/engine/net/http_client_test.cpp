/*
 * Runs HttpClient against a scripted local server. get() returns a shared HttpRequest without
 * waiting, and the request is finished later by poll(), or by beginFrame() once a number of
 * hand-over frames is set. In that second mode a request started in frame f is finished at frame f
 * + n, and beginFrame waits if the reply is not there yet. Failures of the tested requests end up
 * as text in error(), so the tests read done() first and then the error, status and body.
 */
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/engine/net/test_server.h"

namespace vollary {
namespace {

using testing::TestServer;
using namespace std::chrono_literals;

// Polls like the frame loop does until every request is done (bounded).
void pollUntilDone(HttpClient& client, const std::vector<std::shared_ptr<HttpRequest>>& requests) {
    // At most 2000 rounds with 5 ms sleeps, so it gives up after 10 seconds or a little more.
    // Giving up is silent: a test that depends on the end has to check done() itself.
    for (int i = 0; i < 2000; ++i) {
        client.poll();
        bool all = true;
        for (auto& r : requests) all = all && r->done();
        if (all) return;
        std::this_thread::sleep_for(5ms);
    }
}

class HttpClientTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the client goes first while the server still
    // runs. The server then releases its held replies and joins its thread.
    TestServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, SuccessfulReplyGivesBodyAndNoError) {
    server.reply("/hello", 200, R"({"status": 0})");
    auto req = client.get(server.base() + "/hello?x=1");
    EXPECT_FALSE(req->done());  // nothing waits inside get()
    pollUntilDone(client, {req});
    ASSERT_TRUE(req->done());
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(req->status(), 200);
    EXPECT_EQ(req->body(), R"({"status": 0})");
    // The server picks the reply by path alone but records the target with its query, which shows
    // that the query was sent unchanged.
    EXPECT_EQ(server.targets(), std::vector<std::string>{"/hello?x=1"});
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(HttpClientTest, ErrorStatusesAreFailures) {
    server.reply("/boom", 500, "oops");
    server.reply("/moved", TestServer::Reply::redirect(server.base() + "/hello"));
    // The redirect points to a route that exists, so following it would end in a 200 and leave
    // "/hello" among the recorded targets.
    server.reply("/hello", 200, "hi");
    auto boom = client.get(server.base() + "/boom");
    // No reply is scripted for this path, so the server answers 404 by itself.
    auto missing = client.get(server.base() + "/nowhere");
    auto moved = client.get(server.base() + "/moved");
    pollUntilDone(client, {boom, missing, moved});
    EXPECT_EQ(boom->error(), "HTTP 500 Internal Server Error");
    EXPECT_EQ(boom->status(), 500);
    // The body stays readable even though the status makes the request a failure.
    EXPECT_EQ(boom->body(), "oops");
    EXPECT_EQ(missing->error(), "HTTP 404 Not Found");
    // Redirects are not followed.
    EXPECT_EQ(moved->error(), "HTTP 302 Found");
    for (const auto& t : server.targets()) EXPECT_NE(t, "/hello");
}

TEST_F(HttpClientTest, SlowReplyArrivesOnALaterPoll) {
    server.reply("/slow", TestServer::Reply::held("late"));
    auto req = client.get(server.base() + "/slow");
    // At least 100 ms of polling while the server holds the reply, so an unfinished request here
    // is certain and not a matter of timing.
    for (int i = 0; i < 20; ++i) {
        client.poll();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(req->done());
    server.release();
    pollUntilDone(client, {req});
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(req->body(), "late");
}

TEST_F(HttpClientTest, ReplyThatNeverComesTimesOut) {
    HttpClient::Options quick;
    quick.connectTimeout = 200ms;
    quick.totalTimeout = 200ms;
    // The limits are set before get(), so that the request starts with them.
    client.setOptions(quick);
    server.reply("/stuck", TestServer::Reply::held("never"));
    auto req = client.get(server.base() + "/stuck");
    pollUntilDone(client, {req});
    ASSERT_TRUE(req->done());
    EXPECT_NE(req->error().find("Timeout"), std::string::npos) << req->error();
    // The server sets its status only after the hold, so no status has arrived when the time runs
    // out.
    EXPECT_EQ(req->status(), 0);
}

TEST_F(HttpClientTest, DefaultTimeoutsAreTenAndThirtySeconds) {
    HttpClient fresh;
    EXPECT_EQ(fresh.options().connectTimeout, 10s);
    EXPECT_EQ(fresh.options().totalTimeout, 30s);
}

TEST_F(HttpClientTest, RefusedConnectionIsAnError) {
    // The server is started only to learn a port number. Once it is destroyed nothing listens
    // there, and the connection is refused.
    int port;
    {
        TestServer gone;
        port = gone.port();
    }
    auto req = client.get("http://127.0.0.1:" + std::to_string(port) + "/x");
    pollUntilDone(client, {req});
    ASSERT_TRUE(req->done());
    EXPECT_FALSE(req->error().empty());
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
    for (const char* url :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "127.0.0.1/x", "javascript:alert(1)"}) {
        auto req = client.get(url);
        // These are turned down inside get(), so they are done without any poll. The empty URL and
        // the one without a scheme are refused as well.
        EXPECT_TRUE(req->done()) << url;
        EXPECT_FALSE(req->error().empty()) << url;
        EXPECT_EQ(req->body(), "") << url;
    }
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(HttpClientTest, OversizedBodyIsAnError) {
    HttpClient::Options small;
    small.maxBodyBytes = 16;
    client.setOptions(small);
    server.reply("/big", 200, std::string(1000, 'x'));
    auto req = client.get(server.base() + "/big");
    pollUntilDone(client, {req});
    // The message names the limit of 16, not the 1000 bytes the server offered.
    EXPECT_EQ(req->error(), "Reply body larger than 16 bytes");
}

TEST_F(HttpClientTest, ManyRequestsInFlightAtOnce) {
    std::vector<std::shared_ptr<HttpRequest>> reqs;
    for (int i = 0; i < 8; ++i) {
        server.reply("/r" + std::to_string(i), 200, std::to_string(i));
        // All eight are started before the first poll. Each body is the request's own number, so
        // replies given to the wrong request would be noticed.
        reqs.push_back(client.get(server.base() + "/r" + std::to_string(i)));
    }
    pollUntilDone(client, reqs);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(reqs[i]->error(), "");
        EXPECT_EQ(reqs[i]->body(), std::to_string(i));
    }
}

TEST_F(HttpClientTest, DumpListsRequestsSinceLastTakeWithTheIdentifierMasked) {
    // The route has a plain space because httplib matches on the decoded path, while the request
    // below sends it as %20.
    server.reply("/user/name/1/dev ice-123", 200, "{}");
    const std::string id = "dev ice-123";
    auto a = client.get(server.base() + "/user/name/1/dev%20ice-123?name=x");
    auto b = client.get("ftp://nowhere/?token=dev ice-123");
    auto dump = client.takeDump(id);
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_EQ(dump[0]["url"], server.base() + "/user/name/1/dev%****?name=x");
    // Nothing has been polled yet, so this request is listed while still open, with no error.
    EXPECT_EQ(dump[0]["done"], false);
    EXPECT_EQ(dump[0]["error"], "");
    EXPECT_EQ(dump[1]["url"], "ftp://nowhere/?token=dev ****");
    EXPECT_EQ(dump[1]["done"], true);
    EXPECT_EQ(dump[1]["error"].get<std::string>().find(id), std::string::npos);
    // Taking the dump empties the list, even though the first request is still in flight.
    EXPECT_TRUE(client.takeDump(id).empty());
    pollUntilDone(client, {a});
}

TEST_F(HttpClientTest, ShuttingDownEndsRequestsInFlight) {
    server.reply("/stuck", TestServer::Reply::held("never"));
    std::shared_ptr<HttpRequest> req;
    {
        HttpClient shortLived;
        req = shortLived.get(server.base() + "/stuck");
        shortLived.poll();
    }
    // Destroying the client finishes its open requests with an error. The shared pointer keeps the
    // request readable after the client is gone.
    EXPECT_TRUE(req->done());
    EXPECT_FALSE(req->error().empty());
}

}  // namespace
}  // namespace vollary

namespace vollary {
namespace {

using testing::TestServer;
using namespace std::chrono_literals;

// The hand-over a headless run uses: replies reach the game at fixed frames, whatever the clock says.
class FixedHandOverTest : public ::testing::Test {
protected:
    TestServer server;
    HttpClient client;

    // Starts one request in frame `frame`, as a component of that frame would.
    std::shared_ptr<HttpRequest> startIn(uint64_t frame, const std::string& path) {
        // The request takes its start frame from the latest beginFrame, so this has to come before
        // get().
        client.beginFrame(frame);
        return client.get(server.base() + path);
    }
};

TEST_F(FixedHandOverTest, SlowReplyIsHandedOverExactlyAfterTheSetFrames) {
    server.reply("/slow", TestServer::Reply::after(200ms, "late"));
    for (int frames : {1, 5}) {
        SCOPED_TRACE(frames);
        client.setHandOverFrames(frames);
        auto req = startIn(10, "/slow");
        client.poll();
        // With 1 hand-over frame this loop has no rounds and frame 11 must wait for the 200 ms
        // reply. With 5 it checks frames 11 to 14, and the reply is due at 15.
        for (int f = 11; f < 10 + frames; ++f) {
            client.beginFrame(static_cast<uint64_t>(f));
            client.poll();
            EXPECT_FALSE(req->done()) << "frame " << f;
        }
        client.beginFrame(static_cast<uint64_t>(10 + frames));  // waits for the reply
        ASSERT_TRUE(req->done());
        EXPECT_EQ(req->error(), "");
        EXPECT_EQ(req->body(), "late");
        EXPECT_EQ(req->startedFrame(), 10);
        EXPECT_EQ(req->handedFrame(), 10 + frames);
    }
}

TEST_F(FixedHandOverTest, EarlyReplyIsHeldBackUntilItsFrame) {
    server.reply("/fast", 200, "quick");
    client.setHandOverFrames(3);
    auto req = startIn(0, "/fast");
    // The transfer itself ends long before frame 3.
    for (int i = 0; i < 2000 && client.inFlight() > 0; ++i) {
        client.poll();
        std::this_thread::sleep_for(5ms);
    }
    // inFlight() counts open transfers only: it is 0 here although the request is not done until
    // its frame comes.
    ASSERT_EQ(client.inFlight(), 0u);
    client.beginFrame(1);
    client.poll();
    client.beginFrame(2);
    client.poll();
    EXPECT_FALSE(req->done());
    client.beginFrame(3);
    EXPECT_TRUE(req->done());
    EXPECT_EQ(req->body(), "quick");
}

TEST_F(FixedHandOverTest, ServerThatNeverAnswersGivesTheTimeOutAtTheFrameAfter) {
    HttpClient::Options quick;
    quick.connectTimeout = 300ms;
    quick.totalTimeout = 300ms;
    client.setOptions(quick);
    client.setHandOverFrames(1);
    server.reply("/stuck", TestServer::Reply::held("never"));
    auto req = startIn(4, "/stuck");
    // This call blocks until the 300 ms limit ends the transfer, so the time limits also bound how
    // long a frame can wait.
    client.beginFrame(5);
    ASSERT_TRUE(req->done());
    EXPECT_NE(req->error().find("Timeout"), std::string::npos) << req->error();
    EXPECT_EQ(req->handedFrame(), 5);
}

TEST_F(FixedHandOverTest, RequestsOfOneFrameAreHandedOverTogether) {
    // The replies are ready at different times, with "/a" the slowest at 150 ms. The frame a
    // request started in decides its hand-over, not the order of arrival.
    server.reply("/a", TestServer::Reply::after(150ms, "A"));
    server.reply("/b", 200, "B");
    server.reply("/c", TestServer::Reply::after(50ms, "C"));
    client.setHandOverFrames(1);
    client.beginFrame(7);
    auto a = client.get(server.base() + "/a");
    auto b = client.get(server.base() + "/b");
    auto bad = client.get("ftp://127.0.0.1/x");  // fails at once, yet waits for its frame too
    EXPECT_FALSE(bad->done());
    client.poll();
    client.beginFrame(8);
    auto c = client.get(server.base() + "/c");  // the next frame's request is not waited for
    EXPECT_TRUE(a->done());
    EXPECT_TRUE(b->done());
    EXPECT_TRUE(bad->done());
    EXPECT_FALSE(c->done());
    EXPECT_EQ(a->body(), "A");
    EXPECT_EQ(b->body(), "B");
    EXPECT_NE(bad->error(), "");
    // Started in frame 8, so it is due now, and this call waits out what is left of its 50 ms.
    client.beginFrame(9);
    EXPECT_EQ(c->body(), "C");

    const auto dump = client.takeDump("");
    // Entries stand in the order of the get() calls: a, b, bad, c. Index 2 is therefore the
    // refused request and index 3 the one from frame 8.
    ASSERT_EQ(dump.size(), 4u);
    EXPECT_EQ(dump[0]["startedFrame"], 7);
    EXPECT_EQ(dump[0]["handedFrame"], 8);
    EXPECT_EQ(dump[2]["handedFrame"], 8);
    EXPECT_EQ(dump[3]["startedFrame"], 8);
    EXPECT_EQ(dump[3]["handedFrame"], 9);
}

TEST_F(FixedHandOverTest, WallTimeHandsOverInThePollThatSeesTheReply) {
    server.reply("/now", 200, "now");
    // No hand-over frames are set in this test, so poll() itself may finish the request.
    client.beginFrame(2);
    auto req = client.get(server.base() + "/now");
    pollUntilDone(client, {req});
    ASSERT_TRUE(req->done());
    EXPECT_EQ(req->startedFrame(), 2);
    // The polls do not advance the frame number, so the start and the hand-over both carry frame
    // 2.
    EXPECT_EQ(req->handedFrame(), 2);
    const auto dump = client.takeDump("");
    ASSERT_EQ(dump.size(), 1u);
    EXPECT_EQ(dump[0]["handedFrame"], 2);
}

}  // namespace
}  // namespace vollary
