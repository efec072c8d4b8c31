#pragma once
// The obstacle sequence of one adventure attempt, built at once: the intro's ordinary obstacles
// first, then the level's special obstacles shuffled in among the remaining ordinary ones.
//
// Tokens: k >= 1 names ordinary template k - 1, k <= 0 special template -k - 1. The bag checks
// nothing; the level checker makes sure every token it will draw names a template.
//
// The three generators (intro draw, ordinary draw, shuffle) are derived from the generator passed
// in at the moment each is used, so a run with a fixed seed places the same level.
#include <deque>
#include <vector>

#include "engine/platform/random.h"
#include "engine/scene/field.h"
#include "engine/scene/world.h"

namespace vollary {

class ObstacleShuffleBag : public Reflected {
public:
    ObstacleShuffleBag(std::vector<ObjectTemplate*>& obstaculosNormales,
                       std::vector<ObjectTemplate*>& obstaculosEspeciales, int numObstaculos,
                       int numObstaculosPrincipio, const std::vector<int>& descripcionEspeciales, Random& seeds);

    bool HasNext() const { return !fichas.empty(); }
    // The bag must not be empty.
    int Next();

    // Appends n tokens drawn uniformly from 1..max with a generator made for this call.
    static void fillRandom(std::deque<int>& q, int n, int max, Random rng);

    const std::deque<int>& tokens() const { return fichas; }

private:
    std::deque<int> fichas;
    std::vector<ObjectTemplate*>& obstaculosNormales;
    std::vector<ObjectTemplate*>& obstaculosEspeciales;

public:
    VOLLARY_FIELDS(ObstacleShuffleBag, fichas, obstaculosNormales, obstaculosEspeciales)
};

}  // namespace vollary
