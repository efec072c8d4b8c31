#include "engine/audio/audio_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/audio/synth.h"
#include "engine/platform/log.h"

namespace vollary {

namespace {
// A stopped or restarted sound fades over this many frames (5 ms) instead of cutting off with a click.
constexpr float kRampFrames = 240.f;
constexpr float kMaxPitch = 16.f;
// What the page spends of a frame on making clips while its music is not there yet.
constexpr std::chrono::milliseconds kMakeBudget{3};

const char* const kBuiltins[] = {kClipChirp1, kClipChirp2, kClipChirp3, kClipCrash, kClipMenuMusic, kClipFlightMusic};

// Built-in clips are the same for every engine of the process: each is made once and kept. A
// thread that may not wait (the main thread with a device open, the device's own thread) only asks
// whether a clip is there yet; one that can wait makes it, or waits for whoever is making it.
struct BuiltinSlot {
    std::mutex mutex;
    std::condition_variable made;
    std::shared_ptr<const AudioClip> clip;
    bool done = false;
    bool making = false;
};

BuiltinSlot* builtinSlot(std::string_view name) {
    static BuiltinSlot slots[std::size(kBuiltins)];
    for (size_t i = 0; i < std::size(kBuiltins); ++i)
        if (name == kBuiltins[i]) return &slots[i];
    return nullptr;
}

void keepBuiltin(BuiltinSlot& slot, std::optional<AudioClip> c) {
    std::lock_guard lock(slot.mutex);
    if (!slot.done && c) slot.clip = std::make_shared<const AudioClip>(std::move(*c));
    slot.done = true;
    slot.making = false;
    slot.made.notify_all();
}

std::shared_ptr<const AudioClip> builtinClip(std::string_view name) {
    BuiltinSlot* slot = builtinSlot(name);
    if (!slot) return nullptr;
    {
        std::unique_lock lock(slot->mutex);
        slot->made.wait(lock, [&] { return slot->done || !slot->making; });
        if (slot->done) return slot->clip;
        slot->making = true;
    }
    keepBuiltin(*slot, synthByName(name));
    std::lock_guard lock(slot->mutex);
    return slot->clip;
}

std::shared_ptr<const AudioClip> builtinClipIfMade(std::string_view name) {
    BuiltinSlot* slot = builtinSlot(name);
    if (!slot) return nullptr;
    std::lock_guard lock(slot->mutex);
    return slot->clip;
}

bool builtinMade(std::string_view name) {
    BuiltinSlot* slot = builtinSlot(name);
    if (!slot) return true;
    std::lock_guard lock(slot->mutex);
    return slot->done;
}

}  // namespace

float softClip(float x) {
    constexpr float knee = 0.75f, room = 1.f - knee;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    const float y = knee + room * std::tanh((a - knee) / room);
    return std::copysign(std::min(y, 1.f), x);
}

struct AudioSystem::Voice {
    AudioSource* source = nullptr;  // null once it only fades out
    std::string clipName;
    std::shared_ptr<const AudioClip> clip;  // may stay null headless until something mixes
    double length = 0;                      // clip frames
    double clipRate = kSampleRate;
    double cursor = 0;  // frames into the clip
    float volume = 1.f, pitch = 1.f;
    bool loop = false, mute = false, music = false;
    float gain = 0.f;     // the gain actually applied, ramping toward its target
    bool ended = false;   // reached the end of a non-looping clip
    bool fading = false;  // stopped: ramps to silence, then goes

    float targetGain() const { return (fading || mute) ? 0.f : volume; }
    void take(const AudioSource& s) {
        volume = std::max(0.f, s.volume);
        pitch = std::clamp(s.pitch, 0.f, kMaxPitch);
        loop = s.loop;
        mute = s.mute;
        music = s.music;
    }
    // Moves the cursor by `frames` clip frames, wrapping or ending.
    void move(double frames) {
        cursor += frames;
        if (cursor < length) return;
        if (loop && length > 0) cursor = std::fmod(cursor, length);
        else ended = true;
    }
};

AudioSystem::AudioSystem(World& world, Log* log) : world_(world), log_(log), device_(makeNullAudioDevice()) {}

AudioSystem::~AudioSystem() {
    closeDevice();
    if (preload_.joinable()) preload_.join();
    for (auto* s : sources_) s->system_ = nullptr;
}

void AudioSystem::log(const std::string& line) {
    if (log_) log_->error(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

// ---- Clips ----------------------------------------------------------------------

void AudioSystem::addClip(AudioClip clip) {
    auto name = clip.name;
    clips_[name] = std::make_shared<const AudioClip>(std::move(clip));
}

std::shared_ptr<const AudioClip> AudioSystem::findClip(std::string_view name) {
    if (auto it = clips_.find(std::string(name)); it != clips_.end()) return it->second;
    return builtinClip(name);
}

float AudioSystem::clipDuration(std::string_view name) const {
    if (auto it = clips_.find(std::string(name)); it != clips_.end()) return it->second->duration();
    return builtinClipDuration(name).value_or(0.f);
}

// ---- Device ---------------------------------------------------------------------

bool AudioSystem::openDevice() { return openDevice(makeDefaultAudioDevice()); }

bool AudioSystem::openDevice(std::unique_ptr<AudioDevice> device) {
    closeDevice();
    {
        std::lock_guard lock(mutex_);
        for (auto& v : voices_) {
            // Nothing is made here: a clip still to be made joins its voice in the mix once it is.
            if (!v->clip) v->clip = readyClip(v->clipName);
            // Nothing has been heard yet: a source muted since it started begins silent, not with a ramp.
            v->gain = v->targetGain();
        }
    }
    std::string error;
    const char* name = device->name();
    if (!device->open(
            kSampleRate, [this](float* out, int frames) { mix(out, frames); }, error)) {
        log(std::string("No audio device (") + name + ": " + (error.empty() ? "unknown error" : error) +
            "); the game runs silent");
        device_ = makeNullAudioDevice();
        return false;
    }
    if (suspended_) device->setSuspended(true);
    // The built-in clips are made away from the frames: first the short ones (a chirp must not
    // wait for a piece of music), then the music the scene's sources name, then the rest. Sounds
    // asked for meanwhile begin once their samples are there.
    std::vector<std::string> order = {kClipChirp1, kClipChirp2, kClipChirp3, kClipCrash};
    for (auto* s : sources_) order.push_back(s->clip);
    order.insert(order.end(), std::begin(kBuiltins), std::end(kBuiltins));
    std::lock_guard lock(mutex_);
    device_ = std::move(device);
    pulled_ = device_->pullsAudio();
    if (clipsInFrames_) makeOrder_ = std::move(order);
    else if (!preload_.joinable())
        preload_ = std::thread([order = std::move(order)] {
            for (const auto& n : order) builtinClip(n);
        });
    return true;
}

std::shared_ptr<const AudioClip> AudioSystem::readyClip(const std::string& name) const {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    return builtinClipIfMade(name);
}

void AudioSystem::makeSomeClips() {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + kMakeBudget;
    while (Clock::now() < until) {
        if (!maker_) {
            while (!makeOrder_.empty() && builtinMade(makeOrder_.front())) makeOrder_.erase(makeOrder_.begin());
            if (makeOrder_.empty()) return;
            maker_ = std::make_unique<ClipMaker>(makeOrder_.front());
        }
        if (!maker_->step(until - Clock::now())) return;
        if (BuiltinSlot* slot = builtinSlot(makeOrder_.front())) keepBuiltin(*slot, maker_->take());
        maker_.reset();
    }
}

void AudioSystem::closeDevice() {
    if (device_) device_->close();  // after this no callback runs
    std::lock_guard lock(mutex_);
    device_ = makeNullAudioDevice();
    pulled_ = false;
}

void AudioSystem::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    // Outside the mixer's lock: the device may wait for a callback that is waiting for that lock.
    if (device_) device_->setSuspended(suspended);
}

bool AudioSystem::deviceOpen() const {
    std::lock_guard lock(mutex_);
    return pulled_;
}

// ---- Sources --------------------------------------------------------------------

void AudioSystem::onComponentAdded(Component& c) {
    auto* s = dynamic_cast<AudioSource*>(&c);
    if (!s) return;
    s->system_ = this;
    sources_.push_back(s);
}

void AudioSystem::onComponentRemoved(Component& c) {
    auto* s = dynamic_cast<AudioSource*>(&c);
    if (!s) return;
    removeVoice(s);
    s->system_ = nullptr;
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

AudioSystem::Voice* AudioSystem::voiceOf(const AudioSource* s) {
    for (auto& v : voices_)
        if (v->source == s) return v.get();
    return nullptr;
}

void AudioSystem::removeVoice(const AudioSource* s) {
    std::lock_guard lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [s](auto& v) { return v->source == s; }),
                  voices_.end());
}

void AudioSystem::start(AudioSource& s) {
    auto v = std::make_unique<Voice>();
    v->source = &s;
    v->clipName = s.clip;
    if (auto it = clips_.find(s.clip); it != clips_.end()) v->clip = it->second;
    bool pulled;
    {
        std::lock_guard lock(mutex_);
        pulled = pulled_;
    }
    // With a device nothing waits here for a clip to be made: the mix picks it up when it is.
    if (pulled && !v->clip) v->clip = readyClip(s.clip);
    if (v->clip) {
        v->length = static_cast<double>(v->clip->frames());
        v->clipRate = v->clip->sampleRate;
    } else if (auto d = builtinClipDuration(s.clip)) {
        v->length = std::floor(static_cast<double>(*d) * kSampleRate + 0.5);
    } else if (std::find(warnedClips_.begin(), warnedClips_.end(), s.clip) == warnedClips_.end()) {
        warnedClips_.push_back(s.clip);
        std::fprintf(stderr, "audio: no clip named '%s' (source on '%s' stays silent)\n", s.clip.c_str(),
                     s.object().path().c_str());
    }
    v->take(s);
    v->gain = v->targetGain();  // clips begin with their own fade-in
    std::lock_guard lock(mutex_);
    // A restart lets the old sound fade out under the new one.
    for (auto& old : voices_)
        if (old->source == &s) {
            old->source = nullptr;
            old->fading = true;
        }
    voices_.push_back(std::move(v));
}

void AudioSystem::stop(AudioSource& s) {
    std::lock_guard lock(mutex_);
    for (auto& v : voices_)
        if (v->source == &s) {
            v->source = nullptr;
            v->fading = true;
        }
}

void AudioSystem::beginScene() {
    for (auto* s : sources_) s->plays = 0;
}

void AudioSystem::advance(float dt) {
    if (!makeOrder_.empty()) makeSomeClips();
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) {
        if (v->source) {
            if (!v->source->playing) v->fading = true;  // set to false from outside: treat as a stop
            else v->take(*v->source);
        }
        if (!pulled_ && dt > 0) v->move(static_cast<double>(dt) * v->clipRate * v->pitch);
    }
    for (auto& v : voices_) {
        if (!v->source) continue;
        AudioSource* s = v->source;
        if (v->fading) {
            v->source = nullptr;
            continue;
        }
        if (v->ended) {
            s->playing = false;
            s->time = 0.f;
            v->source = nullptr;
        } else {
            s->time = static_cast<float>(v->cursor / v->clipRate);
        }
    }
    // Headless there is no one to hear a fade: drop finished and stopped voices at once.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [this](auto& v) { return v->ended || (v->fading && (!pulled_ || v->gain <= 0.f)); }),
                  voices_.end());
}

void AudioSystem::setMasterVolume(float v) {
    std::lock_guard lock(mutex_);
    master_ = std::max(0.f, v);
}

float AudioSystem::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void AudioSystem::setMusicVolume(float v) {
    std::lock_guard lock(mutex_);
    music_ = std::clamp(v, 0.f, 1.f);
}

void AudioSystem::setEffectsVolume(float v) {
    std::lock_guard lock(mutex_);
    effects_ = std::clamp(v, 0.f, 1.f);
}

float AudioSystem::musicVolume() const {
    std::lock_guard lock(mutex_);
    return music_;
}

float AudioSystem::effectsVolume() const {
    std::lock_guard lock(mutex_);
    return effects_;
}

// ---- Mixer ----------------------------------------------------------------------

void AudioSystem::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    std::lock_guard lock(mutex_);
    for (auto& vp : voices_) {
        Voice& v = *vp;
        if (v.ended) continue;
        if (!v.clip) {
            // Headless callers (tests, offline rendering) mix on the main thread and make the clip
            // now; the device's thread never waits for one.
            v.clip = pulled_ ? builtinClipIfMade(v.clipName) : findClip(v.clipName);
            if (v.clip) {
                v.length = static_cast<double>(v.clip->frames());
                v.clipRate = v.clip->sampleRate;
            } else if (pulled_ && !builtinMade(v.clipName)) {
                // Still being made: it begins from its start once it is there (or goes, if stopped).
                if (v.fading) v.ended = true;
                continue;
            }
        }
        const double step = static_cast<double>(v.pitch) * v.clipRate / kSampleRate;
        const float target = v.targetGain();
        if (!v.clip || v.clip->empty() || v.length <= 0) {
            v.move(step * frames);
            continue;
        }
        if (target == 0.f && v.gain == 0.f) {
            // Silent (muted or faded out): keep time only.
            if (v.fading) {
                v.ended = true;
                continue;
            }
            v.move(step * frames);
            continue;
        }
        const AudioClip& c = *v.clip;
        const size_t len = c.frames();
        const float rampStep = 1.f / kRampFrames;
        const float bus = v.music ? music_ : effects_;
        for (int f = 0; f < frames; ++f) {
            if (v.ended) break;
            const size_t i0 = static_cast<size_t>(v.cursor);
            const float frac = static_cast<float>(v.cursor - static_cast<double>(i0));
            size_t i1 = i0 + 1;
            const bool last = i1 >= len;
            if (last) i1 = v.loop ? 0 : i0;
            const float l = c.sample(i0, 0) + (c.sample(i1, 0) - c.sample(i0, 0)) * frac;
            const float r = c.sample(i0, 1) + (c.sample(i1, 1) - c.sample(i0, 1)) * frac;
            if (v.gain < target) v.gain = std::min(target, v.gain + rampStep);
            else if (v.gain > target) v.gain = std::max(target, v.gain - rampStep);
            out[2 * f] += l * v.gain * bus;
            out[2 * f + 1] += r * v.gain * bus;
            v.move(step);
        }
        if (v.fading && v.gain <= 0.f) v.ended = true;
    }
    const float m = master_;
    for (int i = 0; i < 2 * frames; ++i) out[i] = softClip(out[i] * m);
    // Finished voices stay until advance() reports them to their sources; fades that ended go now.
    if (pulled_)
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](auto& v) { return v->ended && !v->source; }),
                      voices_.end());
}

nlohmann::ordered_json AudioSystem::dump() const {
    auto a = nlohmann::ordered_json::array();
    for (auto* s : sources_) {
        if (s->destroyed()) continue;
        a.push_back({{"object", s->object().path()}, {"plays", s->plays}, {"playing", s->playing}, {"muted", s->mute}});
    }
    return a;
}

}  // namespace vollary
