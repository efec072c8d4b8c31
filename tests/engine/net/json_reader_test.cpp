/*
 * Checks how JsonNode turns text into values. parse() gives an empty optional for malformed text
 * and throws JsonReadError for nesting that is too deep. Lookups by key or index always give a
 * node here, a missing one if nothing fits, so they can be chained without checks in between.
 * Reading a missing node gives a default such as 0 or empty text.
 */
#include "engine/net/json_reader.h"

#include <gtest/gtest.h>

namespace vollary {
namespace {

TEST(JsonReader, TextThatHoldsNoJsonGivesNothing) {
    for (const char* text :
         {"", "   ", "not json", "{", "{\"a\":}", "{} trailing", "[1,]", "\"\xFF\"", "<html></html>"})
        EXPECT_FALSE(JsonNode::parse(text).has_value()) << text;
}

TEST(JsonReader, DeepNestingIsRefusedWithAnError) {
    // The brackets are balanced, so the depth alone is the reason for the refusal.
    std::string deep(JsonNode::kMaxDepth + 10, '[');
    deep += std::string(JsonNode::kMaxDepth + 10, ']');
    EXPECT_THROW(JsonNode::parse(deep), JsonReadError);
    std::string fine(50, '[');
    fine += std::string(50, ']');
    EXPECT_TRUE(JsonNode::parse(fine).has_value());
}

TEST(JsonReader, MissingKeysReadAsDefaults) {
    auto json = JsonNode::parse(R"({"a": 1, "o": {"b": "x"}})");
    ASSERT_TRUE(json);
    EXPECT_TRUE((*json)["nope"].missing());
    EXPECT_TRUE((*json)["nope"]["deeper"].missing());
    EXPECT_EQ((*json)["nope"].asInt(), 0);
    EXPECT_EQ((*json)["nope"].asText(), "");
    EXPECT_EQ((*json)["o"]["b"].asText(), "x");
    EXPECT_TRUE((*json)["a"]["b"].missing());   // key lookup in a number
    EXPECT_TRUE((*json)[size_t{0}].missing());  // index into an object
}

TEST(JsonReader, IntegerReading) {
    // Only whole numbers that fit an int are read as they are; the rest give 0. 12.0 counts as a
    // fraction, and 2147483648, one above the largest int, does not wrap around. The smallest int
    // is written as a subtraction because 2147483648 is no int literal.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"1234", 1234},
        {"-7", -7},
        {"0", 0},
        {"12.5", 0},
        {"12.0", 0},
        {"\"12\"", 0},
        {"\"abc\"", 0},
        {"true", 0},
        {"null", 0},
        {"[1]", 0},
        {"{}", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        auto json = JsonNode::parse(std::string("{\"v\": ") + c.value + "}");
        ASSERT_TRUE(json) << c.value;
        EXPECT_EQ((*json)["v"].asInt(), c.expected) << c.value;
    }
}

TEST(JsonReader, TextReading) {
    auto json = JsonNode::parse(R"({"s": "W\u00e9n", "n": 42, "z": null, "b": false})");
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["s"].asText(), "W\xC3\xA9n");
    EXPECT_EQ((*json)["n"].asText(), "42");
    EXPECT_EQ((*json)["z"].asText(), "");
    EXPECT_EQ((*json)["b"].asText(), "false");
}

TEST(JsonReader, ArrayReading) {
    auto json = JsonNode::parse(R"({"a": [1, {"k": 2}, "x"], "o": {}, "z": null, "e": []})");
    ASSERT_TRUE(json);
    auto a = (*json)["a"].asArray();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 3u);
    EXPECT_EQ((*a)[0].asInt(), 1);
    EXPECT_EQ((*a)[1]["k"].asInt(), 2);
    EXPECT_EQ((*a)[2].asText(), "x");
    EXPECT_EQ((*json)["a"][size_t{1}]["k"].asInt(), 2);
    // The array has 3 elements, so 3 is the first index past its end.
    EXPECT_TRUE((*json)["a"][size_t{3}].missing());

    auto missing = (*json)["nope"].asArray();
    ASSERT_TRUE(missing);  // a missing key reads as an empty array
    EXPECT_TRUE(missing->empty());
    EXPECT_TRUE((*json)["e"].asArray().value().empty());
    EXPECT_FALSE((*json)["o"].asArray());  // present, but no array
    // A null that is present differs from a missing key: it gives no array at all instead of an
    // empty one.
    EXPECT_FALSE((*json)["z"].asArray());
}

TEST(JsonReader, NodesOutliveTheParseResult) {
    JsonNode inner;
    {
        auto json = JsonNode::parse(R"({"list": [{"name": "Wren"}]})");
        ASSERT_TRUE(json);
        // The parsed document and the temporary array are both gone after this block, so the
        // copied node must keep its data alive by itself.
        inner = (*json)["list"].asArray()->at(0);
    }
    EXPECT_EQ(inner["name"].asText(), "Wren");
}

}  // namespace
}  // namespace vollary
