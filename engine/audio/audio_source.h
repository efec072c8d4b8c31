#pragma once
// A sound player on a scene object. It names its clip (a built-in one from synth.h, or one added
// with AudioSystem::addClip) and plays it with a volume, a pitch and optional looping.
//
//   auto& s = object.addComponent<AudioSource>();
//   s.clip = kClipCrash;
//   s.play();            // from the start, also when already playing
//   s.mute = true;       // keeps playing silently; unmuting is heard at once from where it is
//
// The state lives here, so a source works (and counts its plays) in a bare World with no audio
// system; the AudioSystem watching the world makes it sound and lets it end.
#include <string>

#include "engine/scene/component.h"

namespace vollary {

class AudioSystem;

class AudioSource : public Component {
public:
    std::string clip;    // clip name
    float volume = 1.f;  // 0..1 (more is allowed; the mixer soft-clips)
    float pitch = 1.f;   // playback speed factor; 2 is an octave up and half as long
    bool loop = false;
    bool mute = false;         // a muted source keeps its place but adds nothing
    bool playOnAwake = false;  // starts when the object is created
    bool music = false;        // heard at the music volume; other sources at the effects volume
    // Run state.
    int plays = 0;  // times started since the source was created
    bool playing = false;
    float time = 0.f;  // seconds into the clip

    // Starts the clip from its beginning (restarts it when already playing) and counts a play.
    void play();
    void stop();
    bool isPlaying() const { return playing; }
    void setMute(bool m) { mute = m; }
    bool isMuted() const { return mute; }

    void onCreate() override;

    VOLLARY_COMPONENT(AudioSource, clip, volume, pitch, loop, mute, playOnAwake, music, plays, playing, time)

private:
    friend class AudioSystem;
    AudioSystem* system_ = nullptr;
};

}  // namespace vollary
