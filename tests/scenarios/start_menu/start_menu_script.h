#pragma once
// Builds runner scripts for the start menu: each step gets its own frames, and a dump taken after
// a step shows the screen the step led to.
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"

namespace vollary::test {

using nlohmann::json;

class MenuScript {
public:
    // A click is pressed at frame f and released at f + 1, whose draw pass acts on it; the next
    // screen is drawn at f + 2.
    MenuScript& click(const std::string& caption, const std::string& kind = "") {
        json e = {{"frame", frame_}, {"click", caption}};
        if (!kind.empty()) e["kind"] = kind;
        events_.push_back(e);
        frame_ += 3;
        return *this;
    }
    MenuScript& key(const std::string& name) {
        events_.push_back({{"frame", frame_}, {"key", name}, {"action", "down"}});
        events_.push_back({{"frame", frame_ + 1}, {"key", name}, {"action", "up"}});
        frame_ += 3;
        return *this;
    }
    // A controller button pressed and let go, as key() does with a key.
    MenuScript& pad(const std::string& name) {
        events_.push_back({{"frame", frame_}, {"pad", name}, {"action", "down"}});
        events_.push_back({{"frame", frame_ + 1}, {"pad", name}, {"action", "up"}});
        frame_ += 3;
        return *this;
    }
    // The left stick pushed one way (x or y, -1 to 1) and let go again.
    MenuScript& stick(const std::string& axis, double value) {
        events_.push_back({{"frame", frame_}, {"padAxis", axis}, {"value", value}});
        events_.push_back({{"frame", frame_ + 1}, {"padAxis", axis}, {"value", 0}});
        frame_ += 3;
        return *this;
    }
    MenuScript& text(const std::string& typed) {
        events_.push_back({{"frame", frame_}, {"text", typed}});
        frame_ += 2;
        return *this;
    }
    MenuScript& settings(json values) {
        events_.push_back({{"frame", frame_}, {"settings", std::move(values)}});
        frame_ += 1;
        return *this;
    }
    MenuScript& set(const std::string& field, json value) {
        events_.push_back(
            {{"frame", frame_},
             {"set",
              {{"object", "StartMenu"}, {"component", "StartMenuGuiManager"}, {"field", field}, {"value", value}}}});
        frame_ += 2;
        return *this;
    }
    MenuScript& wait(int frames) {
        frame_ += frames;
        return *this;
    }
    // A snapshot of the frame just before the next step.
    MenuScript& dump() {
        events_.push_back({{"frame", frame_ - 1}, {"dump", true}});
        return *this;
    }
    int frames() const { return frame_ + 1; }
    std::string str() const { return events_.dump(); }

private:
    json events_ = json::array();
    int frame_ = 2;
};

// Nothing listens on this port: no run reaches a real server unless a test starts one.
inline const char* kClosedRankingUrl = "http://127.0.0.1:9";

inline HeadlessResult runMenu(const MenuScript& script, std::vector<std::string> extra = {},
                              const std::string& dataDir = "") {
    std::vector<std::string> args = {"--frames", std::to_string(script.frames()), "--seed", "7"};
    bool hasUrl = false;
    for (const auto& a : extra) hasUrl = hasUrl || a == "--ranking-url";
    if (!hasUrl) {
        args.push_back("--ranking-url");
        args.push_back(kClosedRankingUrl);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return runHeadless(args, script.str(), dataDir);
}

// Captions of the controls inside the window, in drawing order, of the given kinds.
inline std::vector<std::string> captions(const json& snapshot,
                                         std::vector<std::string> kinds = {"label", "button", "toggle", "textfield"}) {
    std::vector<std::string> out;
    for (const auto& c : snapshot.at("gui")) {
        const std::string kind = c.at("kind");
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) out.push_back(c.at("text"));
    }
    return out;
}

// The colour the ranking list gives the player's own row.
inline bool isOwnRowColour(const json& c) {
    const float want[] = {1.f, 0.85f, 0.25f, 1.f};
    if (!c.is_array() || c.size() != 4) return false;
    for (size_t k = 0; k < 4; ++k)
        if (std::abs(c[k].get<float>() - want[k]) > 1e-5f) return false;
    return true;
}

inline const json* control(const json& snapshot, const std::string& text, const std::string& kind = "") {
    for (const auto& c : snapshot.at("gui"))
        if (c.at("text") == text && (kind.empty() || c.at("kind") == kind)) return &c;
    return nullptr;
}

inline const json& menuFields(const json& snapshot) {
    static const json none;
    const json* c = findComponent(snapshot, "StartMenu", "StartMenuGuiManager");
    return c ? *c : none;
}

}  // namespace vollary::test
