// Requests from several threads at once: none fails and nothing is lost.
#include <thread>

#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

TEST_P(ServerTest, ConcurrentPostsAndDownloadsAllSucceed) {
    constexpr int kThreads = 8;
    constexpr int kPlayersPerThread = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port_);
            client.set_url_encode(false);
            for (int i = 0; i < kPlayersPerThread; ++i) {
                const int id = t * kPlayersPerThread + i;
                const std::string token = "dev-" + std::to_string(id);
                const auto post =
                    client.Get(("/game/score/1?token=" + token + "&name=N" + std::to_string(id) +
                                "&points=" + std::to_string(id) + "&os=linux&mode=Arcade&dead=True&stage=")
                                   .c_str());
                // Every thread also pushes one shared player's score up.
                const auto shared = client.Get(
                    ("/game/score/1?token=shared&name=S&points=" + std::to_string(1000 + id) + "&mode=Arcade").c_str());
                const auto down = client.Get(("/game/ranking/global/1?token=" + token).c_str());
                if (!post || post->status != 200 || !shared || shared->status != 200 || !down || down->status != 200)
                    ++failures;
                else if (json::parse(down->body).at("my_position").get<int>() < 1) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(storage_->resultCounts(1).all, 2 * kThreads * kPlayersPerThread);

    const int last = kThreads * kPlayersPerThread - 1;
    const Reply top = ranking("global", "dev-0");
    ASSERT_EQ(top.body.at("ranking").size(), 13u);  // ten, the two above, dev-0 itself, nothing below
    EXPECT_EQ(top.body.at("ranking").at(0).at("name"), "S");
    EXPECT_EQ(top.body.at("ranking").at(0).at("points"), 1000 + last);
    EXPECT_EQ(top.body.at("ranking").at(1).at("points"), last);
    // Points 0..last, each once, below the shared player: dev-0 holds 0 and the last position.
    EXPECT_EQ(top.body.at("my_position"), last + 2);
}

}  // namespace
}  // namespace vollary::server::testing
