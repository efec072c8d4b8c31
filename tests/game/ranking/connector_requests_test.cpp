// What the ranking client sends, when its flags reach the stored settings, and Sync.
#include "tests/game/ranking/ranking_fixture.h"

namespace vollary {
namespace {

using Reply = testing::TestServer::Reply;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class RankingRequests : public RankingFixture {};

TEST_F(RankingRequests, SetUserNameRequestsTheNamePathWithTheEncodedNickname) {
    server.reply("/user/name/1/" + deviceId, 200, R"({"status": 0})");
    inFrame([&] { rc->SetUserName("Wren & Co"); });
    ASSERT_TRUE(runUntilIdle());
    // The space becomes %20 and the ampersand %26. A raw ampersand would end the name parameter
    // and start another one.
    EXPECT_EQ(server.targets(), std::vector<std::string>{"/user/name/1/" + deviceId + "?name=Wren%20%26%20Co"});
    // The address is logged with the identifier masked, then the body.
    EXPECT_TRUE(logged(server.base() + "/user/name/1/d3v1****?name=Wren%20%26%20Co"));
    EXPECT_TRUE(logged(R"({"status": 0})"));
}

TEST_F(RankingRequests, SendScoreQueryInItsOrder) {
    server.reply("/game/score/1", 200, "{}");
    inFrame([&] { rc->SendScore(17, "Wren", "Arcade", true, ""); });
    ASSERT_TRUE(runUntilIdle());  // requests in flight together may reach the server in any order
    // The second call takes the other side of each value: zero points, a player who is not dead
    // and a stage that is not empty. Zero is still sent as points=0.
    inFrame([&] { rc->SendScore(0, "Wren", "Adventure", false, "1-3"); });
    ASSERT_TRUE(runUntilIdle());
    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0],
              "/game/score/1?token=" + deviceId + "&name=Wren&points=17&os=android&mode=Arcade&dead=True&stage=");
    EXPECT_EQ(targets[1],
              "/game/score/1?token=" + deviceId + "&name=Wren&points=0&os=android&mode=Adventure&dead=False&stage=1-3");
    // The fields hold the values of the latest call, so the first call's empty stage and true
    // death are gone.
    EXPECT_EQ(rc->fieldsToJson()["stage"], "1-3");
    EXPECT_EQ(rc->fieldsToJson()["death"], false);
}

TEST_F(RankingRequests, DownloadsRequestTheirPathsWithTheToken) {
    const char* suffixes[] = {QuovaRankingConnector::globalURLsuffix, QuovaRankingConnector::dailyURLsuffix,
                              QuovaRankingConnector::weeklyURLsuffix};
    for (const char* s : suffixes) server.reply(path(s), 200, R"({"ranking": []})");
    auto g = std::make_shared<RankingObserver>();
    auto d = std::make_shared<RankingObserver>();
    auto w = std::make_shared<RankingObserver>();
    inFrame([&] {
        rc->DownloadGlobalRanking(g);
        rc->DownloadDailyRanking(d);
        rc->DownloadWeeklyRanking(w);
    });
    ASSERT_TRUE(runUntilIdle());
    auto targets = server.targets();
    // The three requests are in flight together and can arrive in any order, so the list is sorted
    // before it is compared.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/game/ranking/day/1?token=" + deviceId,
                                                 "/game/ranking/global/1?token=" + deviceId,
                                                 "/game/ranking/week/1?token=" + deviceId}));
    for (auto& o : {g, d, w}) EXPECT_EQ(o->State, RankingObserver::DONE);
}

TEST_F(RankingRequests, TheFirstStepRunsInsideTheCall) {
    server.reply("/game/score/1", 200, "{}");
    // Takes out whatever the client has recorded so far, so the next dump holds only the request
    // made below.
    engine.http().takeDump(deviceId);
    rc->SendScore(3, "Wren", "Arcade", true, "");
    // Logged and started before any frame polls it.
    ASSERT_EQ(engine.log().pending().size(), 1u);
    EXPECT_TRUE(engine.log().pending()[0].starts_with(server.base() + "/game/score/1?token=d3v1****&"));
    auto dump = engine.http().takeDump(deviceId);
    ASSERT_EQ(dump.size(), 1u);
    // No frame has run since the call, so the request exists but cannot be finished yet.
    EXPECT_EQ(dump[0]["done"], false);
    EXPECT_EQ(dump[0]["url"].get<std::string>().find(deviceId), std::string::npos);
    ASSERT_TRUE(runUntilIdle());
}

TEST_F(RankingRequests, EmptyDeviceIdentifier) {
    GameStatus::deviceUniqueIdentifier.clear();
    server.reply("/user/name/1/", 200, "{}");
    server.reply("/game/score/1", 200, "{}");
    inFrame([&] {
        rc->SetUserName("Wren");
        // A mode of nullopt leaves the whole parameter out, while the empty stage and the empty
        // token are still sent as "stage=" and "token=".
        rc->SendScore(1, "Wren", std::nullopt, true, "");
    });
    ASSERT_TRUE(runUntilIdle());
    auto targets = server.targets();
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/game/score/1?token=&name=Wren&points=1&os=android&dead=True&stage=",
                                                 "/user/name/1/?name=Wren"}));
}

TEST_F(RankingRequests, IdentifierWithReservedCharactersIsOnePathSegmentAndNeverLogged) {
    // The slashes, dots, space, plus sign and question mark would split the path, start a query or
    // change meaning if they were sent as they are.
    deviceId = "ab/../x y+z?q";
    GameStatus::deviceUniqueIdentifier = deviceId;
    server.reply("/user/name/1/ab/../x y+z?q", 200, "{}");  // the server sees the decoded segment
    engine.http().takeDump(deviceId);
    inFrame([&] { rc->SetUserName("Wren"); });
    ASSERT_TRUE(runUntilIdle());
    inFrame([&] { rc->SendScore(1, "Wren", "Arcade", true, ""); });
    // The first request is finished before the second is sent, so the two targets can be checked
    // by index.
    ASSERT_TRUE(runUntilIdle());
    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/user/name/1/ab%2F..%2Fx%20y%2Bz%3Fq?name=Wren");
    EXPECT_EQ(targets[1],
              "/game/score/1?token=ab%2F..%2Fx%20y%2Bz%3Fq&name=Wren&points=1&os=android&mode=Arcade&dead=True&stage=");
    // Both the raw and the encoded form are searched for, because masking only one of them would
    // still let the identifier into the log.
    for (const auto& line : logLines) {
        EXPECT_EQ(line.find(deviceId), std::string::npos) << line;
        EXPECT_EQ(line.find("ab%2F..%2Fx"), std::string::npos) << line;
    }
    for (const auto& entry : engine.http().takeDump(deviceId))
        EXPECT_EQ(entry["url"].get<std::string>().find("ab%2F..%2Fx"), std::string::npos) << entry.dump();
}

TEST_F(RankingRequests, PlatformOutsideTheTableSendsUndefined) {
    engine.platform().setKind(PlatformKind::Other);
    server.reply("/game/score/1", 200, "{}");
    inFrame([&] { rc->SendScore(5, "Wren", "Arcade", true, ""); });
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(server.targets().size(), 1u);
    // The ampersands on both sides make the search match the whole value, and show that the
    // parameter is sent even for an unknown platform.
    EXPECT_NE(server.targets()[0].find("&os=undefined&"), std::string::npos);
}

// ---- flags in the next frame ----

TEST_F(RankingRequests, FlagsReachTheStoredSettingsInTheFrameAfterEachChange) {
    auto& settings = engine.settings();
    // Holding the reply keeps the flag at 0 over several frames. An immediate reply could set it
    // to 1 before the 0 has been seen in the settings.
    server.reply("/user/name/1/" + deviceId, Reply::held(R"({"status": 0})"));
    inFrame([&] { rc->SetUserName("Wren"); });
    EXPECT_EQ(rc->fieldsToJson()["isNameSynchronized"], 0);
    EXPECT_FALSE(settings.has("nickSynchronized"));  // not in the frame of the change
    frame();
    EXPECT_EQ(settings.getInt("nickSynchronized", -1), 0);
    EXPECT_EQ(settings.getInt("scoreSynchronized", -1), 1);  // untouched flags are written as 1
    EXPECT_TRUE(logged("Writing synchronization state to stored settings: nickSynchronized 0, scoreSynchronized 1"));
    EXPECT_EQ(rc->fieldsToJson()["writeSyncFlagsOnUpdate"], false);

    server.release();
    const std::string body = R"({"status": 0})";
    // Stops in the frame that logs the body, which is before the write. The checks below can then
    // see the two sides differ: 1 in memory, still 0 in the settings.
    ASSERT_TRUE(runUntil([&] { return logged(body); }));  // the frame that handled the reply
    EXPECT_EQ(rc->fieldsToJson()["isNameSynchronized"], 1);
    EXPECT_EQ(settings.getInt("nickSynchronized", -1), 0);
    frame();
    EXPECT_EQ(settings.getInt("nickSynchronized", -1), 1);
    EXPECT_TRUE(logged("Writing synchronization state to stored settings: nickSynchronized 1, scoreSynchronized 1"));
}

TEST_F(RankingRequests, ChangeMadeBeforeTheFrameStepsIsStillWrittenOneFrameLater) {
    // A start hook runs before the per-frame hooks of its frame; its change waits for the next frame.
    struct Starter : Component {
        // Set by the test before the next frame, because that frame runs the start hook that uses
        // it. The starter does not own the client.
        QuovaRankingConnector* rc = nullptr;
        void onStart() override { rc->SendScore(1, "Wren", "Arcade", true, ""); }
        VOLLARY_COMPONENT(Starter)
    };
    server.reply("/game/score/1", Reply::held("{}"));
    engine.world().create("Starter").addComponent<Starter>().rc = rc;
    frame();
    // The send has happened in this frame, yet nothing is stored. The 0 appears only after the
    // second frame.
    EXPECT_FALSE(engine.settings().has("scoreSynchronized"));
    frame();
    EXPECT_EQ(engine.settings().getInt("scoreSynchronized", -1), 0);
    server.release();
    ASSERT_TRUE(runUntilIdle());
}

TEST_F(RankingRequests, ChangeAfterAnUnwrittenOneDoesNotPostponeIt) {
    // A score sent after the frame's steps, then a name registered by a start hook of the next frame,
    // before the per-frame hooks: the first change is still written in the frame after it, and the
    // second one with it.
    struct Starter : Component {
        QuovaRankingConnector* rc = nullptr;
        void onStart() override { rc->SetUserName("Wren"); }
        VOLLARY_COMPONENT(Starter)
    };
    server.reply("/game/score/1", Reply::held("{}"));
    server.reply("/user/name/1/" + deviceId, Reply::held("{}"));
    inFrame([&] {
        rc->SendScore(1, "Wren", "Arcade", true, "");
        // Created after this frame's steps, so its start hook runs at the beginning of the next
        // frame, when the score change is still waiting to be written.
        engine.world().create("Starter").addComponent<Starter>().rc = rc;
    });
    EXPECT_FALSE(engine.settings().has("scoreSynchronized"));
    frame();
    EXPECT_EQ(engine.settings().getInt("scoreSynchronized", -1), 0);
    EXPECT_EQ(engine.settings().getInt("nickSynchronized", -1), 0);
    // One write covered both changes, so no request for another is left over. If the name change
    // had restarted the wait, the score's 0 would be missing from the settings above.
    EXPECT_EQ(rc->fieldsToJson()["writeSyncFlagsOnUpdate"], false);
    server.release();
    ASSERT_TRUE(runUntilIdle());
}

// ---- Sync and IsSynchronized ----

TEST_F(RankingRequests, IsSynchronizedNeedsBothStoredFlags) {
    EXPECT_FALSE(QuovaRankingConnector::IsSynchronized(engine.settings()));  // fresh install
    const struct {
        int nick, score;
        bool expected;
    } cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}, {7, -2, true}};
    for (const auto& c : cases) {
        storeFlags(c.nick, c.score);
        EXPECT_EQ(QuovaRankingConnector::IsSynchronized(engine.settings()), c.expected) << c.nick << "," << c.score;
    }
}

TEST_F(RankingRequests, SyncSendsWhatTheStoredFlagsLack) {
    server.reply("/user/name/1/" + deviceId, 200, R"({"status": 0})");
    server.reply("/game/score/1", 200, R"({"status": 0})");
    const struct {
        int nick, score;
        std::vector<std::string> expected;
    } cases[] = {
        {0,
         0,
         {"/user/name/1/" + deviceId + "?name=Plorrin",
          "/game/score/1?token=" + deviceId + "&name=Plorrin&points=42&os=android&dead=True&stage="}},
        {1, 0, {"/game/score/1?token=" + deviceId + "&name=Plorrin&points=42&os=android&dead=True&stage="}},
        {0, 1, {"/user/name/1/" + deviceId + "?name=Plorrin"}},
        {1, 1, {}},
    };
    // The server's list of targets grows over the whole test. This counts those already checked,
    // so each case compares only its new requests.
    size_t seen = 0;
    for (const auto& c : cases) {
        storeFlags(c.nick, c.score);
        inFrame([&] { rc->Sync(42, "Plorrin"); });
        ASSERT_TRUE(runUntilIdle());
        frame();  // the replies' flags are written now, before the next case stores its own
        auto targets = server.targets();
        std::vector<std::string> fresh(targets.begin() + static_cast<long>(seen), targets.end());
        seen = targets.size();
        // Puts the name request first, as in the expected lists, because the two may reach the
        // server in either order.
        std::sort(fresh.begin(), fresh.end(),
                  [](const auto& a, const auto& b) { return a.starts_with("/user") > b.starts_with("/user"); });
        EXPECT_EQ(fresh, c.expected) << c.nick << "," << c.score;
    }
}

TEST_F(RankingRequests, SyncStartsTheNameRequestBeforeTheScoreRequest) {
    server.reply("/user/name/1/" + deviceId, 200, "{}");
    server.reply("/game/score/1", 200, "{}");
    engine.http().takeDump(deviceId);
    inFrame([&] { rc->Sync(1, "Wren"); });
    // The client's own record keeps the order in which requests were started. The server's list
    // could not show it, since arrival order may differ.
    auto dump = engine.http().takeDump(deviceId);
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_NE(dump[0]["url"].get<std::string>().find("/user/name/1/"), std::string::npos);
    EXPECT_NE(dump[1]["url"].get<std::string>().find("/game/score/1?"), std::string::npos);
    EXPECT_EQ(dump[1]["url"].get<std::string>().find("mode="), std::string::npos);
    ASSERT_TRUE(runUntilIdle());
}

TEST_F(RankingRequests, TwoSyncsInOneFrameBothSend) {
    // The stored flags lag the in-memory ones by a frame.
    server.reply("/game/score/1", 200, "{}");
    // The first Sync changes the score flag only in memory. The second reads the stored 0 in the
    // same frame and sends again, while the stored 1 keeps both from sending the name.
    storeFlags(1, 0);
    inFrame([&] {
        rc->Sync(5, "Wren");
        rc->Sync(5, "Wren");
    });
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(server.targets().size(), 2u);
}

TEST_F(RankingRequests, UnconfirmedScoreIsResentBySyncAfterARestart) {
    server.reply("/game/score/1", 500, "down");
    inFrame([&] { rc->SendScore(9, "Wren", "Arcade", true, ""); });
    ASSERT_TRUE(runUntilIdle());
    frame();
    // The failed reply asks for no write. The 0 was stored after the send and is what a later Sync
    // goes by.
    EXPECT_EQ(engine.settings().getInt("scoreSynchronized", -1), 0);
    EXPECT_FALSE(QuovaRankingConnector::IsSynchronized(engine.settings()));

    server.reply("/game/score/1", 200, R"({"status": 1})");
    // Stands in for the restart: the same client runs on, but Sync decides by the stored flags.
    // With the name at 1 and the score at 0, only the score is sent again.
    storeFlags(1, 0);
    inFrame([&] { rc->Sync(9, "Wren"); });
    ASSERT_TRUE(runUntilIdle());
    // The reply has set the flag only in memory. This frame brings the 1 to the settings.
    frame();
    EXPECT_EQ(engine.settings().getInt("scoreSynchronized", -1), 1);
}

}  // namespace
}  // namespace vollary
