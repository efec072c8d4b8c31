/*
 * Checks the parts of the ranking client that need neither an engine nor a server. Tables of
 * inputs go through the query builder and the platform mapping, and the results are compared with
 * literal text. The path prefixes, a fresh observer with its JSON form and the exception texts are
 * pinned the same way. Each test builds its own data, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "game/ranking/quova_ranking_connector.h"

namespace vollary {
namespace {

using Pairs = QuovaRankingConnector::QueryPairs;

// An absent value drops the whole pair, while an empty one keeps its key and equals sign: a=1, b
// absent, c empty gives "a=1&c=". The separator depends on whether something has been written
// already, not on the index, so a leading absent pair adds no "&".
TEST(BuildQueryString, CasesTable) {
    const struct {
        const char* what;
        Pairs pairs;
        std::string expected;
    } cases[] = {
        {"empty dictionary", {}, ""},
        {"absent skipped, empty written", {{"a", "1"}, {"b", std::nullopt}, {"c", ""}}, "a=1&c="},
        {"leading absent pair leaves no separator", {{"a", std::nullopt}, {"b", "2"}}, "b=2"},
        {"only absent pairs", {{"a", std::nullopt}, {"b", std::nullopt}}, ""},
        {"order of adding, not of keys", {{"z", "1"}, {"a", "2"}, {"m", "3"}}, "z=1&a=2&m=3"},
        {"space and ampersand", {{"name", "Wren & Co"}}, "name=Wren%20%26%20Co"},
        {"reserved characters in values",
         {{"v", "a=b?c#d/e+f%g;h,i:j@k$l!m'n(o)p*q[r]s"}},
         "v=a%3Db%3Fc%23d%2Fe%2Bf%25g%3Bh%2Ci%3Aj%40k%24l%21m%27n%28o%29p%2Aq%5Br%5Ds"},
        {"reserved characters in keys", {{"a&b", "1"}, {"c=d", "2"}}, "a%26b=1&c%3Dd=2"},
        {"unreserved stay", {{"k-._~", "AZaz09-._~"}}, "k-._~=AZaz09-._~"},
        {"unicode as UTF-8 bytes", {{"name", "Jos\xC3\xA9 \xF0\x9F\x90\xA6"}}, "name=Jos%C3%A9%20%F0%9F%90%A6"},
        {"empty key", {{"", "x"}}, "=x"},
        {"repeated key kept twice", {{"a", "1"}, {"a", "2"}}, "a=1&a=2"},
        {"control characters", {{"t", "a\tb\nc"}}, "t=a%09b%0Ac"},
    };
    // All cases share this line, so the label tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(QuovaRankingConnector::buildQueryString(c.pairs), c.expected) << c.what;
}

// The three WinStore kinds share one code, so a code can't be mapped back to a single kind.
TEST(PlatformCode, EveryPlatform) {
    const struct {
        PlatformKind kind;
        const char* code;
    } cases[] = {
        {PlatformKind::Android, "android"},      {PlatformKind::BB10, "bb10"},
        {PlatformKind::Flash, "flash"},          {PlatformKind::IOS, "ios"},
        {PlatformKind::Linux, "linux"},          {PlatformKind::WinStoreArm, "windows8"},
        {PlatformKind::WinStoreX64, "windows8"}, {PlatformKind::WinStoreX86, "windows8"},
        {PlatformKind::WP8, "windowsphone8"},    {PlatformKind::WebGL, "webGLplayer"},
        {PlatformKind::MacOS, "macos"},          {PlatformKind::Windows, "windows"},
        {PlatformKind::Other, "undefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuovaRankingConnector::getCurrentPlatformCode(c.kind), c.code) << c.code;
}

// These are C strings, so STREQ compares their characters, not their addresses. Each prefix ends
// in a slash, so the next path segment is appended directly.
TEST(RankingConstants, PathPrefixes) {
    EXPECT_STREQ(QuovaRankingConnector::globalURLsuffix, "/game/ranking/global/");
    EXPECT_STREQ(QuovaRankingConnector::dailyURLsuffix, "/game/ranking/day/");
    EXPECT_STREQ(QuovaRankingConnector::weeklyURLsuffix, "/game/ranking/week/");
    EXPECT_STREQ(QuovaRankingConnector::setScoreURLsuffix, "/game/score/");
    EXPECT_STREQ(QuovaRankingConnector::setNameURLsuffix, "/user/name/");
}

TEST(RankingObserverData, StartsInRequest) {
    RankingObserver obs;
    EXPECT_EQ(RankingObserver::ERROR, 0);
    EXPECT_EQ(RankingObserver::REQUEST, 1);
    EXPECT_EQ(RankingObserver::DONE, 2);
    EXPECT_EQ(obs.State, RankingObserver::REQUEST);
    EXPECT_TRUE(obs.ranking.empty());
    obs.ranking.push_back({57, "Wren", 12.f, "android", true});
    // The whole text is compared, so key order counts too; State appears as its number, which is
    // why the enum values are pinned above.
    EXPECT_EQ(obs.fieldsToJson().dump(),
              R"({"ranking":[{"position":57,"name":"Wren","score":12.0,"platform":"android","me":true}],"State":1})");
}

TEST(RankingExceptions, ThreeConstructorsAndFullText) {
    BadJsonException plain;
    EXPECT_STREQ(plain.what(), "");
    BadJsonException withMessage("JSon parser returns null with: x");
    EXPECT_EQ(withMessage.fullText(), "BadJsonException: JSon parser returns null with: x");
    // The inner exception adds its message after the arrow in fullText() but leaves what()
    // unchanged.
    WrongConnectionException withInner("no route", std::make_exception_ptr(std::runtime_error("refused")));
    EXPECT_STREQ(withInner.what(), "no route");
    EXPECT_EQ(withInner.fullText(), "WrongConnectionException: no route ---> refused");
    // Through a base reference the free function must still find the derived class's name.
    const std::exception& base = withMessage;  // both derive from the standard base
    EXPECT_EQ(exceptionFullText(base), withMessage.fullText());
}

}  // namespace
}  // namespace vollary
