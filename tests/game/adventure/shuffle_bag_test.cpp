// The obstacle bag and the lazy shuffle under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "game/adventure/obstacle_shuffle_bag.h"
#include "game/adventure/shuffle_extension.h"

using namespace vollary;

namespace {

// The templates live in a static store, so the pointers stay valid after the call. Two calls hand
// out the same pointers, which does no harm here because the tests look at token numbers. n must
// not exceed 16, as the index is not checked.
std::vector<ObjectTemplate*> templates(int n) {
    static std::vector<ObjectTemplate> store(16);
    std::vector<ObjectTemplate*> out;
    for (int k = 0; k < n; ++k) out.push_back(&store[static_cast<size_t>(k)]);
    return out;
}

// Each call starts its own traversal, so a lazy shuffle passed in twice draws a new order the
// second time.
template <class Seq>
std::vector<int> traverse(const Seq& seq) {
    std::vector<int> out;
    for (int x : seq) out.push_back(x);
    return out;
}

// Takes the tokens out through Next(), so the bag is empty afterwards.
std::vector<int> drain(ObstacleShuffleBag& bag) {
    std::vector<int> out;
    while (bag.HasNext()) out.push_back(bag.Next());
    return out;
}

}  // namespace

TEST(ShuffleBag, EdgeCases) {
    struct Case {
        const char* what;
        int ordinary, special, total, intro;
        std::vector<int> description;
        size_t length;  // tokens in the bag
    };
    // The length is the intro (at least 0), plus the specials, plus whatever is left of the total,
    // at least 0. With total 4, intro 3 and three specials nothing is left, so 3 + 3 = 6 tokens.
    // With intro -2, total 5 and one special, 5 + 2 - 1 = 6 ordinary tokens join the special,
    // making 7.
    const Case cases[] = {
        {"the example: three intro, three specials among seven", 5, 2, 10, 3, {2, 1, 2}, 10},
        {"no intro: a special may come first", 5, 2, 10, 0, {1, 1}, 10},
        {"intro and specials fill the level exactly", 5, 2, 6, 3, {2, 1, 2}, 6},
        {"fewer obstacles than intro and specials: all are kept", 5, 2, 4, 3, {2, 1, 2}, 6},
        {"an empty description: only ordinary obstacles", 5, 0, 12, 5, {}, 12},
        {"one ordinary template", 1, 1, 8, 2, {1}, 8},
        {"a negative intro draws no intro and more after it", 3, 1, 5, -2, {1}, 7},
        {"no obstacles at all", 3, 0, 0, 0, {}, 0},
    };
    // One generator serves all the cases, so adding or moving a case changes the orders drawn by
    // those after it.
    Random seeds(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto normal = templates(c.ordinary), special = templates(c.special);
        ObstacleShuffleBag bag(normal, special, c.total, c.intro, c.description, seeds);
        const std::vector<int> tokens = drain(bag);
        ASSERT_EQ(tokens.size(), c.length);
        EXPECT_FALSE(bag.HasNext());
        // The intro is ordinary.
        for (int k = 0; k < std::max(c.intro, 0); ++k) EXPECT_GE(tokens[static_cast<size_t>(k)], 1);
        // Every special of the description is there, as often as it is listed, never in the intro.
        std::map<int, int> wanted, seen;
        // Ordinary tokens count up from 1; the description's entry d appears as -d. A stray 0
        // would be counted in seen but has no place in wanted, so the comparison would fail.
        for (int d : c.description) ++wanted[-d];
        for (int t : tokens) {
            if (t <= 0) ++seen[t];
            else EXPECT_LE(t, c.ordinary);
        }
        EXPECT_EQ(seen, wanted);
        if (c.ordinary == 1) {
            for (int t : tokens) EXPECT_TRUE(t == 1 || t <= 0);
        }
    }
}

TEST(ShuffleBag, NoIntroLetsASpecialComeFirstAndTheIntroNeverHoldsOne) {
    Random seeds(3);
    auto normal = templates(4), special = templates(1);
    int specialFirst = 0;
    for (int run = 0; run < 200; ++run) {
        ObstacleShuffleBag bag(normal, special, 4, 0, {1}, seeds);
        if (bag.Next() == -1) ++specialFirst;
        ObstacleShuffleBag withIntro(normal, special, 4, 1, {1}, seeds);
        EXPECT_GE(withIntro.Next(), 1);
    }
    // One special among four places: about a quarter of the bags start with it.
    EXPECT_GT(specialFirst, 20);
    EXPECT_LT(specialFirst, 90);
}

TEST(ShuffleBag, TheSameSeedPlacesTheSameLevelAndEveryBagDrawsAnew) {
    auto normal = templates(5), special = templates(2);
    Random a(11), b(11);
    // The order matters: first must be the first bag drawn from a to match the one drawn from b.
    // The third bag continues a's sequence and so differs.
    ObstacleShuffleBag first(normal, special, 20, 5, {1, 2, 2}, a);
    ObstacleShuffleBag same(normal, special, 20, 5, {1, 2, 2}, b);
    ObstacleShuffleBag next(normal, special, 20, 5, {1, 2, 2}, a);
    EXPECT_EQ(first.tokens(), same.tokens());
    EXPECT_NE(first.tokens(), next.tokens());
}

TEST(ShuffleBag, FillRandomAppendsNothingForNoneOrFewer) {
    // The 9 lies outside the ranges drawn below, so it shows that existing tokens stay in front
    // and untouched.
    std::deque<int> q{9};
    ObstacleShuffleBag::fillRandom(q, 0, 5, Random(1));
    ObstacleShuffleBag::fillRandom(q, -3, 5, Random(1));
    EXPECT_EQ(q, std::deque<int>{9});
    ObstacleShuffleBag::fillRandom(q, 500, 3, Random(1));
    ASSERT_EQ(q.size(), 501u);
    // Skips the 9. Both ends of the range 1 to 3 can be drawn, and 500 draws make missing one of
    // them practically impossible.
    EXPECT_EQ(*std::min_element(q.begin() + 1, q.end()), 1);
    EXPECT_EQ(*std::max_element(q.begin() + 1, q.end()), 3);
}

TEST(ShuffleBag, DumpsItsTokensInOrder) {
    auto normal = templates(2), special = templates(1);
    Random seeds(5);
    // Intro and total are both 3 and there are no specials, so the dump must hold exactly three
    // tokens.
    ObstacleShuffleBag bag(normal, special, 3, 3, {}, seeds);
    const Json fields = bag.fieldsToJson();
    ASSERT_TRUE(fields.contains("fichas"));
    EXPECT_EQ(fields["fichas"].size(), 3u);
    EXPECT_EQ(fields.begin().key(), "fichas");
}

TEST(Shuffle, YieldsAPermutationLazilyAndAgainOnEachTraversal) {
    std::vector<int> source{1, 2, 3, 4, 5, 6};
    Random rng(42);
    // The result refers to source and rng instead of copying them, so both must outlive it. That
    // is why the 7 added afterwards appears in both traversals.
    auto shuffled = ShuffleExtension::Shuffle(source, rng);
    // Nothing is copied before the first element is asked for.
    source.push_back(7);
    std::vector<int> first = traverse(shuffled);
    std::vector<int> second = traverse(shuffled);
    for (auto* order : {&first, &second}) {
        std::vector<int> sorted = *order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    }
    // The second traversal goes on from the generator's current state. Two orders of seven
    // elements agree once in 5040 draws, and the fixed seed makes the outcome repeatable.
    EXPECT_NE(first, second);
    EXPECT_EQ(source, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    std::vector<int> empty;
    auto none = ShuffleExtension::Shuffle(empty, rng);
    EXPECT_TRUE(none.begin() == none.end());
    std::deque<int> one{8};
    // The shuffle also accepts a standard generator and a deque as its source.
    std::mt19937 standard(1);
    std::vector<int> single;
    for (int x : ShuffleExtension::Shuffle(one, standard)) single.push_back(x);
    EXPECT_EQ(single, std::vector<int>{8});
}

TEST(Shuffle, EveryOrderIsEquallyLikely) {
    // Chi-square over the 24 orders of four elements; 23 degrees of freedom, 49.7 is the 0.1 % point.
    const std::vector<int> source{0, 1, 2, 3};
    // With a fixed seed this statistical check gives the same result on every run.
    Random rng(2026);
    std::map<std::vector<int>, int> counts;
    const int draws = 24000;
    for (int k = 0; k < draws; ++k) {
        std::vector<int> order;
        for (int x : ShuffleExtension::Shuffle(source, rng)) order.push_back(x);
        ++counts[order];
    }
    ASSERT_EQ(counts.size(), 24u);
    const double expected = draws / 24.0;
    double chi2 = 0;
    // About 1000 draws are expected per order; an order seen 1050 times adds 50 x 50 / 1000 = 2.5
    // to the sum.
    for (const auto& [order, n] : counts) chi2 += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chi2, 49.7);
    // The first yielded element alone is uniform too.
    std::map<int, int> firsts;
    for (const auto& [order, n] : counts) firsts[order.front()] += n;
    // Each of the four elements should come first about 6000 times, give or take 600.
    for (const auto& [x, n] : firsts) EXPECT_NEAR(n, draws / 4, draws / 40) << x;
}
