/*
 * Fills one queue in the constructor and hands it out front to back through Next. The intro's
 * draws go straight into that queue, while the level's other tokens gather in a second deque and
 * are shuffled there before they join it, so no special obstacle can land in the intro.
 */
#include "game/adventure/obstacle_shuffle_bag.h"

#include "game/adventure/shuffle_extension.h"

namespace vollary {

ObstacleShuffleBag::ObstacleShuffleBag(std::vector<ObjectTemplate*>& normales, std::vector<ObjectTemplate*>& especiales,
                                       int numObstaculos, int numObstaculosPrincipio,
                                       const std::vector<int>& descripcionEspeciales, Random& seeds)
    : obstaculosNormales(normales),
      obstaculosEspeciales(especiales) {
    const int ordinary = static_cast<int>(obstaculosNormales.size());
    fillRandom(fichas, numObstaculosPrincipio, ordinary, seeds.derive());
    std::deque<int> rest;
    // Descriptions count from 1: a 2 becomes token -2, which names special template 1.
    for (int d : descripcionEspeciales) rest.push_back(-d);
    // With 20 obstacles, 5 of them intro and 3 special, 12 ordinary tokens are drawn here. A
    // negative count adds none.
    fillRandom(rest, numObstaculos - numObstaculosPrincipio - static_cast<int>(descripcionEspeciales.size()), ordinary,
               seeds.derive());
    Random shuffleRng = seeds.derive();
    for (int token : ShuffleExtension::Shuffle(rest, shuffleRng)) fichas.push_back(token);
}

int ObstacleShuffleBag::Next() {
    const int token = fichas.front();
    fichas.pop_front();
    return token;
}

void ObstacleShuffleBag::fillRandom(std::deque<int>& q, int n, int max, Random rng) {
    for (int k = 0; k < n; ++k) q.push_back(rng.range(1, max + 1));
}

}  // namespace vollary
