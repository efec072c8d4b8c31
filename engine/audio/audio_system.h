#pragma once
// The audio service: it knows every AudioSource of the world (as a WorldObserver), keeps the
// clips, mixes the playing sources and feeds a device.
//
// Headless (tests, the scenario runner) nothing is opened: advance(dt), called once per frame by
// the engine, moves every playing source through its clip, and a non-looping one stops at the end.
// The windowed program opens the sound card once, after its first frame is drawn:
//
//   engine.audio().openDevice();   // false, with one log line, when there is no audio device;
//                                  // the game then runs silent and behaves the same
//
// With a device open, its thread calls mix(); the mixer's cursor is then the clock, and advance(dt)
// only hands the sources' settings to the mixer and reads back where each one is.
// Muted sources keep their place in the clip and add nothing.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/scene/world.h"

namespace vollary {

// Gentle saturation for the mix bus: unchanged up to 0.75, then bending toward ±1 and never past it.
float softClip(float x);

class Log;

class AudioSystem : public WorldObserver {
public:
    static constexpr int kSampleRate = AudioClip::kDefaultRate;

    // Lines about the device go to `log` when given, else to stderr.
    explicit AudioSystem(World& world, Log* log = nullptr);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // ---- Clips ----
    // Adds a clip that sources can name; replaces a clip of the same name (built-ins included).
    void addClip(AudioClip clip);
    // A clip added here, else a built-in one (made on first use and kept), else null.
    std::shared_ptr<const AudioClip> findClip(std::string_view name);
    // Seconds; 0 for an unknown clip. Never makes a built-in clip.
    float clipDuration(std::string_view name) const;

    // ---- Device ----
    // Opens the default SDL output. False, with one log line, when audio cannot be initialised
    // or there is no device; the game then runs silent.
    bool openDevice();
    // Uses the given device instead (tests inject fakes).
    bool openDevice(std::unique_ptr<AudioDevice> device);
    void closeDevice();
    bool deviceOpen() const;
    // While the player looks away (the engine calls it when the window or page loses and regains
    // the focus) the device stops; sources keep their places and go on from there. Kept across a
    // later openDevice.
    void setSuspended(bool suspended);
    bool suspended() const { return suspended_; }
    // With a device open the built-in clips are made away from the frames: on a thread of their
    // own, or (where there is none, as in the page) a few milliseconds at a time in advance().
    // Either way no frame waits for one, and a sound asked for before its clip is there begins
    // from its start once it is. Set before openDevice.
    void makeClipsInFrames(bool inFrames) { clipsInFrames_ = inFrames; }

    // ---- Playback ----
    // Once per frame: applies the sources' settings and moves the headless clock.
    void advance(float dt);
    // Sums every playing, unmuted source into `frames` interleaved stereo frames (overwrites the
    // buffer), with volume, pitch and looping, soft-clipped. Moves the playback cursors.
    void mix(float* stereoOut, int frames);
    void setMasterVolume(float v);
    float masterVolume() const;
    // The player's two volumes, 0 to 1: sources marked `music`, and every other one.
    void setMusicVolume(float v);
    void setEffectsVolume(float v);
    float musicVolume() const;
    float effectsVolume() const;

    // Resets every source's `plays` count (for a new scene; sources of new scenes start at 0 anyway).
    void beginScene();

    // Every audio source: [{"object": path, "plays": n, "playing": bool, "muted": bool}, ...] in the
    // order the sources were added.
    nlohmann::ordered_json dump() const;
    const std::vector<AudioSource*>& sources() const { return sources_; }

    // WorldObserver
    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;

private:
    friend class AudioSource;
    struct Voice;
    void start(AudioSource& s);
    void stop(AudioSource& s);
    void log(const std::string& line);
    Voice* voiceOf(const AudioSource* s);
    void removeVoice(const AudioSource* s);
    // A clip that is there now: added, or a built-in one already made. Never makes one.
    std::shared_ptr<const AudioClip> readyClip(const std::string& name) const;
    // The page's share of clip making in one frame.
    void makeSomeClips();

    World& world_;
    Log* log_ = nullptr;
    std::vector<AudioSource*> sources_;
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
    std::vector<std::string> warnedClips_;

    // Shared with the device thread: guarded by mutex_.
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Voice>> voices_;
    float master_ = 1.f;
    float music_ = 1.f, effects_ = 1.f;
    bool pulled_ = false;  // a device drives the cursors

    std::unique_ptr<AudioDevice> device_;
    bool suspended_ = false;
    std::thread preload_;
    // Without a thread of their own (the page), built-in clips still to make, in order; the first
    // is in the making.
#if defined(__EMSCRIPTEN__)
    bool clipsInFrames_ = true;
#else
    bool clipsInFrames_ = false;
#endif
    std::vector<std::string> makeOrder_;
    std::unique_ptr<ClipMaker> maker_;
};

}  // namespace vollary
