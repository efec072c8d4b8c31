#pragma once
// Where mixed sound goes. The null device opens nothing: the headless clock (AudioSystem::advance)
// moves playback. A real device pulls stereo float frames from the mixer on its own thread, and
// then the mixer's cursor is the clock.
#include <functional>
#include <memory>
#include <string>

namespace vollary {

class AudioDevice {
public:
    // Fills `frames` interleaved stereo frames; may be called on the device's own thread.
    using MixFn = std::function<void(float* stereoOut, int frames)>;

    virtual ~AudioDevice() = default;
    // False with a reason when the device cannot be opened.
    virtual bool open(int sampleRate, MixFn mix, std::string& error) = 0;
    virtual void close() = 0;
    // True while the device pulls sound (and so drives playback time).
    virtual bool pullsAudio() const = 0;
    virtual const char* name() const = 0;
    // Stops (true) and restarts (false) the output without closing it: playback stands still
    // meanwhile and goes on from where it was. Called on the main thread.
    virtual void setSuspended(bool) {}
};

// Opens nothing and never pulls.
std::unique_ptr<AudioDevice> makeNullAudioDevice();
// The platform's own output: SDL2 on the desktop (48 kHz stereo float, callback on SDL's audio
// thread), Web Audio in the browser (pulled on the page's thread; silent until the first gesture).
std::unique_ptr<AudioDevice> makeDefaultAudioDevice();

}  // namespace vollary
