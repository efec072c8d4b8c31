#pragma once
// The bird's chirps: three sounds, one played at random on a flap, all silenced on a crash.
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"

namespace vollary {

class PlayCheep : public Component {
public:
    AudioSource* pio1 = nullptr;
    AudioSource* pio2 = nullptr;
    AudioSource* pio3 = nullptr;

    void PlayRandom();
    void shutUpBird();

    VOLLARY_COMPONENT(PlayCheep, pio1, pio2, pio3)
};

}  // namespace vollary
