#pragma once
// A forgiving reader over parsed JSON replies. Lookups never throw: a missing key or index gives a
// missing node, and a missing node reads as 0, "" or an empty array.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

// Raised by JsonNode::parse for a text the reader refuses to hold (nesting deeper than kMaxDepth).
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonNode {
public:
    static constexpr int kMaxDepth = 512;

    // A missing node.
    JsonNode() = default;

    // Nothing when the text holds no JSON (empty, malformed, trailing garbage, invalid UTF-8).
    // Throws JsonReadError when the text nests deeper than kMaxDepth.
    static std::optional<JsonNode> parse(std::string_view text);

    bool missing() const { return node_ == nullptr; }
    bool isNull() const { return node_ && node_->is_null(); }
    bool isObject() const { return node_ && node_->is_object(); }
    bool isArray() const { return node_ && node_->is_array(); }
    bool isString() const { return node_ && node_->is_string(); }
    bool isInteger() const { return node_ && node_->is_number_integer(); }

    // The value under key; missing when this is no object or has no such key.
    JsonNode operator[](std::string_view key) const;
    // The element at index; missing when this is no array or the index is past its end.
    JsonNode operator[](size_t index) const;

    // The value when it is a JSON integer that fits 32 bits, else 0 (missing, float, text, ...).
    int asInt() const;
    // A string's value; "" when missing or null; any other value as its JSON text.
    std::string asText() const;
    // The elements in order. A missing node reads as an empty array; a present value that is
    // no array (null included) gives nothing.
    std::optional<std::vector<JsonNode>> asArray() const;

    // The underlying value, null when missing.
    const nlohmann::json* value() const { return node_; }

private:
    JsonNode(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node)
        : root_(std::move(root)),
          node_(node) {}

    std::shared_ptr<const nlohmann::json> root_;  // keeps the tree alive for every node taken from it
    const nlohmann::json* node_ = nullptr;
};

}  // namespace vollary
