#pragma once
// The data of one ranking download: its rows, and the holder that the ranking screen polls.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/field.h"

namespace vollary {

// One row of a ranking.
struct RankingEntry {
    int position = 0;
    std::string name;
    float score = 0;
    std::string platform;  // the "os" code of the player's device
    bool me = false;       // the requesting player's own row

    bool operator==(const RankingEntry&) const = default;
};

// One ranking download, shared by whoever asked for it and the ranking client. It starts in
// REQUEST and is moved once, to DONE (with `ranking` set) or to ERROR.
class RankingObserver : public Reflected {
public:
    static constexpr int ERROR = 0;
    static constexpr int REQUEST = 1;
    static constexpr int DONE = 2;

    std::vector<RankingEntry> ranking;  // rows in reply order; empty until a download succeeds
    int State = REQUEST;

    VOLLARY_FIELDS(RankingObserver, ranking, State)
};

template <>
struct FieldTraits<RankingEntry> {
    static Json get(const RankingEntry& e) {
        return Json{
            {"position", e.position}, {"name", e.name}, {"score", e.score}, {"platform", e.platform}, {"me", e.me}};
    }
};

// Observers are shared between the screen and the client; a field holding one dumps its fields.
template <>
struct FieldTraits<std::shared_ptr<RankingObserver>> {
    static Json get(const std::shared_ptr<RankingObserver>& o) { return o ? o->fieldsToJson() : Json(); }
};

}  // namespace vollary
