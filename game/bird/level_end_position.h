#pragma once
// Marks the root of a level segment. The segment ends where its first child's rendered box ends.
#include "engine/scene/component.h"

namespace vollary {

class LevelEndPosition : public Component {
public:
    // World x of the segment's end; recomputed on every read.
    float X();

private:
    float x = 0;

public:
    VOLLARY_COMPONENT(LevelEndPosition, x)
};

// The start segment. Its own end rule (its x plus 7.85) is kept for reference; everything asks
// segments for their end through LevelEndPosition::X.
class StartLevelEndPosition : public LevelEndPosition {
public:
    float ownEnd() const;

    VOLLARY_FIELDS_DERIVED(StartLevelEndPosition, LevelEndPosition)
};

}  // namespace vollary
