/*
 * Updates a source's own play state first, then tells the attached audio system, if any, to start
 * or fade its voice.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"

namespace vollary {

void AudioSource::play() {
    ++plays;
    playing = true;
    time = 0.f;
    if (system_) system_->start(*this);
}

void AudioSource::stop() {
    playing = false;
    time = 0.f;
    if (system_) system_->stop(*this);
}

void AudioSource::onCreate() {
    if (playOnAwake) play();
}

}  // namespace vollary
