/*
 * Lays segments end to end: a new one waits in nextLevel until the hand-over makes it current,
 * while activeLevels keeps each one for clear to destroy.
 */
#include "game/bird/segment_chain.h"

#include "game/bird/level_end_position.h"

namespace vollary {

float SegmentChain::endOf(SceneObject* segment) {
    auto* end = segment ? segment->getComponent<LevelEndPosition>() : nullptr;
    return end ? end->X() : 0.f;
}

SceneObject& SegmentChain::placeAtEnd(World& world, ObjectTemplate& tpl, float end) {
    SceneObject& s = world.instantiate(tpl);
    nextLevel = &s;
    activeLevels.push_back(&s);
    glm::vec3 p = s.position();
    // The template's own x acts as a gap: an end of 40 and a stored x of 2 place it at 42.
    p.x = end + p.x;
    s.setPosition(p);
    return s;
}

void SegmentChain::handOver(float x, float lookAhead, float end) {
    // The end is that of the segment being left. With x 30, look-ahead 20 and end 45, 50 > 45
    // hands over, even in the frame the segment was placed.
    if (!nextLevel || !(x + lookAhead > end)) return;
    lastLevel = currentLevel;
    currentLevel = nextLevel;
    nextLevel = nullptr;
}

void SegmentChain::begin(World& world, ObjectTemplate* startLevel) {
    if (!startLevel) return;
    currentLevel = &world.instantiate(*startLevel);
    activeLevels.push_back(currentLevel);
}

void SegmentChain::clear() {
    lastLevel = nextLevel = currentLevel = nullptr;
    for (SceneObject* s : activeLevels)
        if (s) s->destroy();
    activeLevels.clear();
}

}  // namespace vollary
