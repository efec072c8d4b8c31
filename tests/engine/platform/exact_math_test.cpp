// The engine's own maths: as accurate as the C library's float functions, and the same bits on
// every build (the browser build checks the same fingerprint under node).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/platform/exact_math.h"
#include "tests/support/exact_math_grid.h"

using namespace vollary;

namespace {

// Distance in float steps; a sign change counts as far apart unless both are zeros.
int ulpsApart(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : 1 << 30;
    if (a == b) return 0;
    int32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if ((ia < 0) != (ib < 0)) return 1 << 30;
    return std::abs(ia - ib);
}

}  // namespace

TEST(ExactMath, WithinOneUlpOfTheCorrectlyRoundedValueOverAWideRange) {
    int worst = 0, off = 0, n = 0;
    for (float x = -700.f; x < 700.f; x += 0.00731f, ++n) {
        const double d = x;
        const float y = exact::sin(x * 0.37f) * x;
        for (int u : {ulpsApart(exact::sin(x), static_cast<float>(std::sin(d))),
                      ulpsApart(exact::cos(x), static_cast<float>(std::cos(d))),
                      ulpsApart(exact::atan2(y, x), static_cast<float>(std::atan2(static_cast<double>(y), d))),
                      ulpsApart(exact::asin(std::fmod(x, 1.f)), static_cast<float>(std::asin(std::fmod(d, 1.0))))}) {
            worst = std::max(worst, u);
            off += u != 0;
        }
    }
    EXPECT_LE(worst, 1);
    // Nearly always the correctly rounded value itself.
    EXPECT_LT(off, n / 1000);
}

TEST(ExactMath, EdgesFollowTheCLibrary) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float y, x;
    };
    const Case cases[] = {{0.f, 0.f},  {-0.f, 0.f}, {0.f, -0.f},  {-0.f, -0.f}, {1.f, 0.f},   {-1.f, 0.f},
                          {0.f, -1.f}, {-0.f, -1.f}, {inf, inf},  {inf, -inf},  {-inf, inf}, {-inf, -inf},
                          {1.f, inf},  {1.f, -inf}, {inf, 1.f},   {-inf, -1.f}, {1e-40f, 1.f}, {1.f, 1e-40f}};
    for (const Case& c : cases) {
        const float want = std::atan2(c.y, c.x);
        EXPECT_LE(ulpsApart(exact::atan2(c.y, c.x), want), 1) << c.y << ", " << c.x;
        EXPECT_EQ(std::signbit(exact::atan2(c.y, c.x)), std::signbit(want)) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(exact::atan2(std::nanf(""), 1.f)));
    EXPECT_TRUE(std::isnan(exact::asin(1.0000001f)));
    EXPECT_EQ(exact::asin(1.f), static_cast<float>(std::asin(1.0)));
    EXPECT_EQ(exact::asin(-1.f), static_cast<float>(std::asin(-1.0)));
    EXPECT_TRUE(std::isnan(exact::sin(inf)));
    EXPECT_EQ(exact::sin(0.f), 0.f);
    EXPECT_TRUE(std::signbit(exact::sin(-0.f)));
    EXPECT_EQ(exact::cos(0.f), 1.f);
    // Angles far out are folded into one turn first: still a sine, if not to the last place.
    EXPECT_NEAR(exact::sin(1e10f), std::sin(1e10), 1e-5);
}

TEST(ExactMath, TheFingerprintIsTheOneEveryBuildGives) {
    EXPECT_EQ(test::exactMathFingerprint(), test::kExactMathFingerprint);
}

TEST(ExactMath, CompensatedSumKeepsFixedStepsRound) {
    struct Case {
        double step;
        int count;
        double total;
    };
    for (const Case& c : {Case{1.0 / 60.0, 600, 10.0}, Case{1.0 / 144.0, 1440, 10.0}, Case{0.1, 100000, 10000.0},
                          Case{1.0 / 50.0, 50, 1.0}}) {
        exact::CompensatedSum s;
        double plain = 0;
        for (int i = 0; i < c.count; ++i) {
            s.add(c.step);
            plain += c.step;
        }
        EXPECT_EQ(s.value(), c.total) << c.step;
        if (c.step == 0.1) {
            EXPECT_NE(plain, c.total);  // what a plain sum would have given
        }
    }
}
