#pragma once
// The chain of level segments a forward motion lays ahead of the bird. Segments are never removed
// during a run: each new one is placed at the end of the current one plus its template's own x,
// and becomes current in the hand-over once the bird is within the look-ahead of that end.
//
// The choice of the next template is the caller's: the arcade draws one at random, the adventure
// takes the next token of its shuffle bag (and the bird house after the last one).
#include <vector>

#include "engine/scene/world.h"

namespace vollary {

class SegmentChain {
public:
    // The world x where `segment` ends (its LevelEndPosition); 0 for none.
    static float endOf(SceneObject* segment);

    // The end of the current segment.
    float currentEnd() const { return endOf(currentLevel); }
    // A new segment is due: none is waiting and the bird at x is within the look-ahead of `end`.
    bool due(float x, float lookAhead, float end) const { return !nextLevel && x + lookAhead > end; }

    // Instances `tpl` as the next segment, placed at `end` plus the template's x (y and z as stored).
    SceneObject& placeAtEnd(World& world, ObjectTemplate& tpl, float end);
    // The waiting segment becomes current once the bird at x is within the look-ahead of `end`.
    void handOver(float x, float lookAhead, float end);

    // One frame of streaming: with E the current end, asks `choose(due)` for the next template
    // (null for none) and places it, then hands over. Returns the segment placed this frame.
    template <class Choose>
    SceneObject* stream(World& world, float x, float lookAhead, Choose&& choose) {
        const float end = currentEnd();
        SceneObject* placed = nullptr;
        if (ObjectTemplate* tpl = choose(due(x, lookAhead, end))) placed = &placeAtEnd(world, *tpl, end);
        handOver(x, lookAhead, end);
        return placed;
    }

    // Instances the start segment as the current one (nothing for none).
    void begin(World& world, ObjectTemplate* startLevel);
    // Destroys every segment of the run and forgets the chain.
    void clear();

protected:
    // Named as the forward motions declare them, so their dumps read the same.
    SceneObject* currentLevel = nullptr;
    SceneObject* lastLevel = nullptr;
    SceneObject* nextLevel = nullptr;
    std::vector<SceneObject*> activeLevels;
};

}  // namespace vollary
