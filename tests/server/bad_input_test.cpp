// Malformed requests are refused with 400 and {"status": -1}, change nothing, and leave the server serving.
#include "tests/server/server_test_support.h"

namespace vollary::server::testing {
namespace {

// The full-length good request. It is sent once after all the refusals, so its single stored
// result can be told apart from anything a refused request might have left behind.
const std::string kOk = "/game/score/1?token=dev&name=Wren&points=17&os=android&mode=Arcade&dead=True&stage=";

// Repeats a percent escape of several bytes, which the std::string fill constructor cannot do.
// repeat("%C3%A9", 33) is 198 characters in the URL but decodes to 33 characters of two bytes
// each.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Case {
    const char* what;
    std::string target;
};

TEST_P(ServerTest, MalformedRequestsAreRefusedWith400) {
    // Each target has one defect and is otherwise acceptable, so a 400 can be put down to that
    // defect. Several sit one step past a limit the next test accepts: points 1000000001, names of
    // 33 characters, tokens of 129. The injection name decodes to 34 characters. Keep new cases to
    // a single defect.
    const std::vector<Case> cases{
        // points
        {"points missing", "/game/score/1?token=dev&name=Wren&mode=Arcade"},
        {"points empty", "/game/score/1?token=dev&points=&mode=Arcade"},
        {"points text", "/game/score/1?token=dev&points=abc"},
        {"points negative", "/game/score/1?token=dev&points=-1"},
        {"points with plus sign", "/game/score/1?token=dev&points=%2B5"},
        {"points fractional", "/game/score/1?token=dev&points=1.5"},
        {"points exponent", "/game/score/1?token=dev&points=1e3"},
        {"points with space", "/game/score/1?token=dev&points=%201"},
        {"points above the limit", "/game/score/1?token=dev&points=1000000001"},
        {"points overflowing", "/game/score/1?token=dev&points=99999999999999999999"},
        {"points hex", "/game/score/1?token=dev&points=0x10"},
        // names
        {"name not UTF-8", "/game/score/1?token=dev&points=1&name=%FF"},
        {"name overlong UTF-8", "/game/score/1?token=dev&points=1&name=%C0%AF"},
        {"name surrogate", "/game/score/1?token=dev&points=1&name=%ED%A0%80"},
        {"name truncated UTF-8", "/game/score/1?token=dev&points=1&name=ab%C3"},
        {"name of 33 characters", "/game/score/1?token=dev&points=1&name=" + std::string(33, 'x')},
        {"name of 33 two-byte characters", "/game/score/1?token=dev&points=1&name=" + repeat("%C3%A9", 33)},
        {"nickname not UTF-8", "/user/name/1/dev?name=%FE%FF"},
        {"nickname too long", "/user/name/1/dev?name=" + std::string(33, 'x')},
        {"nickname missing", "/user/name/1/dev"},
        // tokens
        {"token missing", "/game/score/1?points=1&mode=Arcade"},
        {"token empty", "/game/score/1?token=&points=1"},
        {"token too long", "/game/score/1?token=" + std::string(129, 't') + "&points=1"},
        {"token not UTF-8", "/game/score/1?token=%FF&points=1"},
        {"token with control character", "/game/score/1?token=a%0Ab&points=1"},
        {"nickname token empty", "/user/name/1/?name=Wren"},
        {"nickname token too long", "/user/name/1/" + std::string(129, 't') + "?name=Wren"},
        {"ranking token missing", "/game/ranking/global/1"},
        {"ranking token empty", "/game/ranking/day/1?token="},
        {"ranking token too long", "/game/ranking/week/1?token=" + std::string(129, 't')},
        // games
        {"score unknown game", "/game/score/2?token=dev&points=1"},
        {"score game zero", "/game/score/0?token=dev&points=1"},
        {"score game not a number", "/game/score/abc?token=dev&points=1"},
        {"score game empty", "/game/score/?token=dev&points=1"},
        {"score game huge", "/game/score/99999999999999?token=dev&points=1"},
        {"nickname unknown game", "/user/name/2/dev?name=Wren"},
        {"ranking unknown game", "/game/ranking/global/2?token=dev"},
        {"ranking game negative", "/game/ranking/day/-1?token=dev"},
        // other fields
        {"dead not a flag", "/game/score/1?token=dev&points=1&dead=maybe"},
        {"os too long", "/game/score/1?token=dev&points=1&os=" + std::string(33, 'o')},
        {"mode not UTF-8", "/game/score/1?token=dev&points=1&mode=%FF"},
        {"stage too long", "/game/score/1?token=dev&points=1&stage=" + std::string(65, 's')},
        // quote marks and SQL in values are only data, refused here for their length
        {"injection in name", "/game/score/1?token=dev&points=1&name=" + encode("x'); DROP TABLE players; --xxxxxxx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = get(c.target);
        EXPECT_EQ(r.status, 400);
        // The fallback of 0 differs from the expected -1, so a reply without a status key fails
        // here instead of passing by default.
        EXPECT_EQ(r.body.value("status", 0), -1);
    }
    // Counted once, after every refused request and before the good one. Zero here and one after
    // kOk show that no refused score was stored and that the server still records.
    EXPECT_EQ(storage_->resultCounts(1).all, 0);
    EXPECT_EQ(get(kOk).status, 200);
    EXPECT_EQ(storage_->resultCounts(1).all, 1);
}

TEST_P(ServerTest, ValuesAtTheLimitsAreAccepted) {
    // The accepted side of the same limits. Lengths count characters, not bytes: 32 four-byte
    // characters are 128 bytes after decoding and still pass. The order matters, because the
    // checks after the loop rely on what the cases leave stored for "dev".
    const std::vector<Case> cases{
        {"points zero", "/game/score/1?token=dev&points=0"},
        {"points at the limit", "/game/score/1?token=dev&points=1000000000"},
        {"points with leading zeros", "/game/score/1?token=dev&points=007"},
        {"name of 32 characters", "/game/score/1?token=dev&points=1&name=" + std::string(32, 'x')},
        {"name of 32 two-byte characters", "/game/score/1?token=dev&points=1&name=" + repeat("%C3%A9", 32)},
        {"name of 32 four-byte characters", "/game/score/1?token=dev&points=1&name=" + repeat("%F0%9F%90%A6", 32)},
        {"token of 128 characters", "/game/score/1?token=" + std::string(128, 't') + "&points=1"},
        {"nickname token of 128 characters", "/user/name/1/" + std::string(128, 't') + "?name=Wren"},
        {"dead False", "/game/score/1?token=dev&points=1&dead=False"},
        {"quote marks are plain data", "/user/name/1/dev?name=" + encode("Robert'); DROP TABLE best;")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = get(c.target);
        EXPECT_EQ(r.status, 200);
        // Compares the whole body, so an additional key would fail as well as a wrong status.
        EXPECT_EQ(r.body, json({{"status", 0}}));
    }
    // Several cases name "dev", and the nickname request at the end of the table is the last to do
    // so. Its 26 characters must come back unchanged, quote included. A case added after it that
    // renames "dev" would break this.
    EXPECT_EQ(storage_->nameOf(1, "dev"), "Robert'); DROP TABLE best;");
    // "dev" posts 1000000000 and afterwards 7 and 1, so this also shows that a lower score does
    // not replace a better one.
    EXPECT_EQ(ranking("global", "dev").body.at("ranking").at(0).at("points"), 1000000000);
}

TEST_P(ServerTest, RequestLinesOver8KiBAreRefused) {
    const std::string longToken(9000, 't');
    httplib::Client client("127.0.0.1", port_);
    client.set_url_encode(false);
    // The filler goes into `pad` while the token stays short, so only the length of the line can
    // cause the refusal, not the limit on tokens. The 9000 characters alone exceed 8192.
    auto res = client.Get(("/game/ranking/global/1?token=x&pad=" + longToken).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 414);
    EXPECT_EQ(json::parse(res->body, nullptr, false).value("status", 0), -1);
    // Just below the limit is an ordinary request; unknown keys are ignored.
    const Reply below = get("/game/ranking/global/1?token=x&pad=" + std::string(8000, 'p'));
    // The target is 35 + 8000 = 8035 characters, which leaves room for the method and the version
    // below 8192.
    EXPECT_EQ(below.status, 200);
}

}  // namespace
}  // namespace vollary::server::testing
