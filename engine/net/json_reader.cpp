/*
 * Parses JSON text into a shared, read-only tree and hands out views of single values in it. A
 * view found by key or index is built from the same root plus a pointer into the tree, so nothing
 * is copied on the way down. A lookup that finds nothing gives a default node instead of failing,
 * and the conversions have a fallback for a node without a value.
 */
#include "engine/net/json_reader.h"

#include <limits>

namespace vollary {

std::optional<JsonNode> JsonNode::parse(std::string_view text) {
    // The callback sees every value with its depth; refusing deep trees keeps hostile replies
    // from costing unbounded work later (printing and walking them is recursive).
    auto guard = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        // This exception passes through although parsing has its own turned off, so excess depth
        // reaches the caller as JsonReadError while bad syntax gives nullopt.
        if (depth > kMaxDepth) throw JsonReadError("JSON nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        return true;
    };
    auto parsed = nlohmann::json::parse(text.begin(), text.end(), guard, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    auto root = std::make_shared<const nlohmann::json>(std::move(parsed));
    const nlohmann::json* node = root.get();
    return JsonNode(std::move(root), node);
}

JsonNode JsonNode::operator[](std::string_view key) const {
    if (!isObject()) return {};
    auto it = node_->find(key);
    if (it == node_->end()) return {};
    return JsonNode(root_, &*it);
}

JsonNode JsonNode::operator[](size_t index) const {
    if (!isArray() || index >= node_->size()) return {};
    return JsonNode(root_, &(*node_)[index]);
}

int JsonNode::asInt() const {
    if (!node_) return 0;
    // Unsigned goes first because is_number_integer() is true for it too: 18446744073709551615
    // read as int64_t would become -1 and pass the range check below.
    if (node_->is_number_unsigned()) {
        const auto v = node_->get<uint64_t>();
        return v <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : 0;
    }
    if (node_->is_number_integer()) {
        const auto v = node_->get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
        return static_cast<int>(v);
    }
    return 0;
}

std::string JsonNode::asText() const {
    if (!node_ || node_->is_null()) return {};
    if (node_->is_string()) return node_->get<std::string>();
    return node_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<JsonNode>> JsonNode::asArray() const {
    // An absent value counts as an empty list, but a JSON null is a value that is not an array and
    // gives nullopt.
    if (!node_) return std::vector<JsonNode>{};
    if (!node_->is_array()) return std::nullopt;
    std::vector<JsonNode> out;
    out.reserve(node_->size());
    for (const auto& element : *node_) out.push_back(JsonNode(root_, &element));
    return out;
}

}  // namespace vollary
