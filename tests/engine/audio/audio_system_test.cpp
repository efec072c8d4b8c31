/*
 * Tests how audio sources, the mixer and the sound device work together, mostly without a real
 * sound card. The fixture ties one audio system to one world as its observer; each test then makes
 * sources, starts them, and reads the sound back by mixing into a buffer. Play state and time are
 * brought up to date by advancing the system, so tests call it, often by zero seconds, before
 * looking at a source. With no device open, time comes from the seconds passed to that call; with
 * one open, it comes from the frames the device pulled.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "tests/engine/audio/audio_test_util.h"

namespace vollary {
namespace {

using test::makeClip;
using test::peak;
using test::rms;

// Pulls sound only when the test says so, like a sound card on demand.
class FakeDevice : public AudioDevice {
public:
    explicit FakeDevice(bool fail = false) : fail_(fail) {}
    bool open(int, MixFn mix, std::string& error) override {
        if (fail_) {
            error = "no card";
            return false;
        }
        // Keeping the mix function is what marks the device as open: pullsAudio tests it and close
        // drops it. So pull may only be called between a successful open and close.
        mix_ = std::move(mix);
        return true;
    }
    void close() override { mix_ = nullptr; }
    bool pullsAudio() const override { return mix_ != nullptr; }
    const char* name() const override { return "fake"; }
    std::vector<float> pull(int frames) {
        // Stereo, interleaved: frame n sits at 2 * n (left) and 2 * n + 1 (right), which is how
        // the tests index their buffers.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        mix_(out.data(), frames);
        return out;
    }

private:
    bool fail_;
    MixFn mix_;
};

class AudioSystemTest : public ::testing::Test {
protected:
    // The observer is registered before any test body makes a source, and removed in the
    // destructor body, while both members are still alive.
    AudioSystemTest() : audio(world) { world.addObserver(&audio); }
    ~AudioSystemTest() override { world.removeObserver(&audio); }

    // Gives every source an object of its own. The reference is returned before anything plays, so
    // a test can set loop, mute, pitch or volume first.
    AudioSource& source(const char* object, const std::string& clip) {
        auto& s = world.create(object).addComponent<AudioSource>();
        s.clip = clip;
        return s;
    }
    std::vector<float> mix(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2, 123.f);  // garbage: mix must overwrite
        audio.mix(out.data(), frames);
        return out;
    }
    // 0.5 everywhere: easy to read back through the mixer (below the soft-clip knee).
    void addFlat(const char* name, size_t frames) {
        audio.addClip(makeClip(name, frames, [](size_t) { return 0.5f; }));
    }

    // Declared before audio, which is built from it; members are destroyed in reverse, so the
    // world also outlives the system.
    World world;
    AudioSystem audio;
};

TEST_F(AudioSystemTest, PlayedChirpIsHeardAndMutedSourceAddsNothing) {
    auto& s = source("Bird", kClipChirp1);
    EXPECT_EQ(peak(mix(4800)), 0.f) << "nothing plays yet";
    s.play();
    auto out = mix(9600);  // 0.2 s
    EXPECT_GT(rms(out), 0.05);
    EXPECT_LE(peak(out), 1.f);

    auto& m = source("Muted", kClipChirp2);
    m.mute = true;
    m.play();
    s.stop();
    // Without a device, advancing drops the fade of the stopped chirp, so the next buffer can be
    // held to exactly zero. Mixing straight after stop() would still carry that fade, as
    // StopSilencesWithAShortFade shows.
    audio.advance(0.f);
    auto silent = mix(9600);
    EXPECT_EQ(peak(silent), 0.f);
    EXPECT_TRUE(m.isPlaying()) << "muted sources keep playing silently";
}

TEST_F(AudioSystemTest, MuteIsHeardAtOnceFromTheCurrentPlace) {
    addFlat("flat", 48000);
    auto& s = source("Music", "flat");
    s.loop = true;
    s.mute = true;
    s.play();
    audio.advance(0.5f);
    EXPECT_NEAR(s.time, 0.5f, 1e-3f) << "muted playback keeps moving";
    s.setMute(false);
    audio.advance(0.f);
    // 480 frames are 10 ms at 48000 a second, and index 2 * 479 is the left sample of the last
    // frame, by which the ramp up from silence must be over.
    auto out = mix(480);
    EXPECT_NEAR(out[2 * 479], 0.5f, 1e-4f) << "after the short ramp the source is at full level";
}

TEST_F(AudioSystemTest, MusicAndEffectsFollowTheirOwnVolume) {
    addFlat("flat", 48000);
    auto& music = source("Music", "flat");
    music.music = true;
    music.loop = true;
    auto& chirp = source("Chirp", "flat");
    chirp.loop = true;
    struct Case {
        float musicVolume, effectsVolume;
        bool musicPlays, chirpPlays;
        float level;  // of the sum, past the ramp
    };
    // The flat clip is 0.5, so each level is 0.5 times the volume of whichever group plays: 0.4
    // gives 0.2 and 0.5 gives 0.25. In the last case both play, with 2 held to 1 and -1 held to 0,
    // which leaves 0.5 + 0.
    const Case cases[] = {
        {1.f, 1.f, true, false, 0.5f},  {0.4f, 1.f, true, false, 0.2f}, {0.4f, 0.f, false, true, 0.f},
        {0.f, 0.5f, false, true, 0.25f}, {2.f, -1.f, true, true, 0.5f},  // held to 0..1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.musicVolume) + " / " + std::to_string(c.effectsVolume));
        audio.setMusicVolume(c.musicVolume);
        audio.setEffectsVolume(c.effectsVolume);
        // play() on a source that already plays starts it over. With a constant looping clip that
        // makes no difference to the level once the fades are past.
        c.musicPlays ? music.play() : music.stop();
        c.chirpPlays ? chirp.play() : chirp.stop();
        audio.advance(0.f);
        mix(4800);  // past ramps and fades
        const auto out = mix(480);
        EXPECT_NEAR(out[2 * 479], c.level, 1e-3f);
    }
    // The last case set 2 and -1, so the getters must return the held values and not the ones
    // passed in.
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1.f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.f);
}

TEST_F(AudioSystemTest, StopSilencesWithAShortFade) {
    addFlat("flat", 48000);
    auto& s = source("Sounds", "flat");
    s.play();
    // A fresh play begins at full level on its very first frame, with no ramp, unlike a source
    // that is unmuted midway.
    EXPECT_NEAR(mix(64)[0], 0.5f, 1e-5f);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    auto out = mix(480);
    // The first sample after stop() lies between 0.4 and 0.5: already falling, but without the
    // jump to zero that would click. By frame 479 it must be exactly zero.
    EXPECT_LT(out[0], 0.5f);
    EXPECT_GT(out[0], 0.4f) << "a fade, not a cut";
    EXPECT_EQ(out[2 * 479], 0.f);
    audio.advance(0.f);
    EXPECT_EQ(peak(mix(480)), 0.f);
}

TEST_F(AudioSystemTest, LoopingWrapsAndNeverEnds) {
    // A ramp 0..0.099 over 100 frames, so the wrap point shows in the output.
    audio.addClip(makeClip("ramp", 100, [](size_t i) { return static_cast<float>(i) * 0.001f; }));
    auto& s = source("Loop", "ramp");
    s.loop = true;
    s.play();
    auto out = mix(250);
    EXPECT_NEAR(out[2 * 99], 0.099f, 1e-6f);
    EXPECT_NEAR(out[2 * 100], 0.f, 1e-6f);
    // Frame 201 is two whole turns of 100 plus 1, so it reads ramp sample 1, which is 0.001; the +
    // 1 in the index checks the right channel.
    EXPECT_NEAR(out[2 * 201 + 1], 0.001f, 1e-6f);
    audio.advance(10.f);
    EXPECT_TRUE(s.isPlaying());
    // After ten more seconds the time is still a place inside the clip, below its length of 100
    // frames, and not the total time played.
    EXPECT_LT(s.time, 100.f / 48000.f);
}

TEST_F(AudioSystemTest, NonLoopingEndsOnTheHeadlessClock) {
    auto& s = source("Sounds", kClipCrash);
    const float d = audio.clipDuration(kClipCrash);
    ASSERT_GT(d, 0.5f);
    s.play();
    audio.advance(d * 0.5f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time, d * 0.5f, 1e-3f);
    // 0.5 and 0.6 of the length add up to 1.1, past the end. Nothing is mixed in this test, so the
    // end must come from the advanced time alone.
    audio.advance(d * 0.6f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.plays, 1);
}

TEST_F(AudioSystemTest, NonLoopingEndsWhereTheClipEndsInTheMix) {
    addFlat("short", 100);
    auto& s = source("Sounds", "short");
    s.play();
    auto out = mix(200);
    EXPECT_NEAR(out[2 * 99], 0.5f, 1e-6f);
    // Frames 0 to 99 hold the clip, so frame 100 is the first that must be exactly silent, within
    // the same buffer and with no advance in between.
    EXPECT_EQ(out[2 * 100], 0.f);
    EXPECT_EQ(out[2 * 199 + 1], 0.f);
}

TEST_F(AudioSystemTest, WithADeviceTheMixerCursorIsTheClock) {
    addFlat("short", 4800);  // 0.1 s
    auto dev = std::make_unique<FakeDevice>();
    // The raw pointer is taken before the device is moved into the audio system, so the test can
    // still pull from it.
    FakeDevice* card = dev.get();
    ASSERT_TRUE(audio.openDevice(std::move(dev)));
    EXPECT_TRUE(audio.deviceOpen());
    auto& s = source("Sounds", "short");
    s.play();
    audio.advance(1.f);  // frame time alone does not move a device-driven sound
    EXPECT_TRUE(s.isPlaying());
    card->pull(2400);
    audio.advance(0.f);
    EXPECT_NEAR(s.time, 0.05f, 1e-4f);
    EXPECT_TRUE(s.isPlaying());
    // 2400 + 2401 is one frame more than the 4800 of the clip, so the cursor is past the end and
    // the next advance sees the sound as finished.
    card->pull(2401);
    audio.advance(0.f);
    EXPECT_FALSE(s.isPlaying());
    audio.closeDevice();
    EXPECT_FALSE(audio.deviceOpen());
}

// With a device open the built-in music is made away from the frames (on a thread of its own, or a
// little in each frame where there is none): the frame that starts it goes on at once, the mix is
// silent meanwhile, and the music begins from its start once its samples are there.
TEST_F(AudioSystemTest, WithADeviceMusicIsMadeAwayFromTheFramesAndBeginsFromItsStart) {
    for (const bool inFrames : {false, true}) {
        SCOPED_TRACE(inFrames ? "a little each frame" : "on a thread");
        World w;
        AudioSystem a(w);
        w.addObserver(&a);
        a.makeClipsInFrames(inFrames);
        auto& music = w.create("Music").addComponent<AudioSource>();
        music.clip = inFrames ? kClipFlightMusic : kClipMenuMusic;
        music.loop = true;
        music.play();
        auto dev = std::make_unique<FakeDevice>();
        FakeDevice* card = dev.get();
        ASSERT_TRUE(a.openDevice(std::move(dev)));
        // Pull buffers as a sound card would until the music is heard; frames go on meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int silent = 0;
        std::vector<float> heard;
        // The number of silent buffers depends on how long the clip takes to make, so the loop
        // runs until sound arrives; the deadline only keeps a failure from hanging.
        while (std::chrono::steady_clock::now() < deadline) {
            a.advance(1.f / 60.f);
            heard = card->pull(512);
            if (rms(heard) > 1e-4) break;
            ++silent;
            EXPECT_EQ(music.time, 0.f) << "a sound still being made waits at its start";
            std::this_thread::yield();
        }
        ASSERT_GT(rms(heard), 1e-4) << "the music was heard in the end";
        // The source's time follows the mixer only on an advance. It must then equal the single
        // audible buffer, 512 frames or about 0.0107 s, so the silent buffers before it did not
        // count.
        a.advance(0.f);
        EXPECT_TRUE(music.isPlaying());
        EXPECT_NEAR(music.time, 512.f / AudioSystem::kSampleRate, 1e-4f) << "it began from its start";
        // Once made, the clip serves every source at once.
        auto& again = w.create("Again").addComponent<AudioSource>();
        again.clip = music.clip;
        again.play();
        // One pull is enough here: had this source waited for samples again, its time would still
        // be 0.
        card->pull(512);
        a.advance(0.f);
        EXPECT_NEAR(again.time, 512.f / AudioSystem::kSampleRate, 1e-4f);
        a.closeDevice();
        w.removeObserver(&a);
    }
}

TEST_F(AudioSystemTest, PitchResamplesAndShortensAndVolumeScales) {
    addFlat("flat", 4800);
    auto& s = source("Sounds", "flat");
    s.pitch = 2.f;
    s.volume = 0.5f;
    s.play();
    auto out = mix(4800);
    EXPECT_NEAR(out[0], 0.25f, 1e-6f);
    // At pitch 2 the 4800 frames are used up in 2400 output frames, so frame 2399 is the last one
    // heard, at 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(out[2 * 2399], 0.25f, 1e-6f);
    EXPECT_EQ(out[2 * 2400], 0.f) << "twice the speed: over in half the time";

    // A chirp an octave up crosses zero about twice as often.
    audio.addClip(synthChirp(0));
    auto& a = source("A", kClipChirp1);
    auto& b = source("B", kClipChirp1);
    b.pitch = 2.f;
    const int n = static_cast<int>(synthChirp(0).frames());
    // Plays one source alone for n frames and measures the stereo result. The stop and the advance
    // clear it away, so the second measurement does not contain the first source.
    auto rate = [&](AudioSource& src) {
        src.play();
        AudioClip c;
        c.channels = 2;
        c.samples = mix(n);
        src.stop();
        audio.advance(0.f);
        return test::zeroCrossingRate(c);
    };
    const double r1 = rate(a), r2 = rate(b);
    EXPECT_NEAR(r2 / r1, 2.0, 0.25);
}

TEST_F(AudioSystemTest, PlaysCountsEveryStartAndPlayOnAwakeStartsOnCreate) {
    auto& s = source("Sounds", kClipCrash);
    // Each play() counts, even when it restarts a sound that has not ended.
    for (int i = 0; i < 3; ++i) s.play();
    EXPECT_EQ(s.plays, 3);
    EXPECT_TRUE(s.isPlaying());

    auto& awake = source("Music", kClipMenuMusic);
    awake.playOnAwake = true;
    awake.loop = true;
    auto& quiet = source("Quiet", kClipMenuMusic);
    EXPECT_FALSE(awake.isPlaying());
    // playOnAwake takes effect when the world runs its creates, not when the flag is set or the
    // component is added.
    world.runCreates();
    EXPECT_TRUE(awake.isPlaying());
    EXPECT_EQ(awake.plays, 1);
    EXPECT_FALSE(quiet.isPlaying());
    EXPECT_EQ(quiet.plays, 0);

    // A new scene starts the play counts again from zero.
    audio.beginScene();
    EXPECT_EQ(s.plays, 0);
    EXPECT_EQ(awake.plays, 0);
}

TEST_F(AudioSystemTest, DumpListsSourcesInOrderAndForgetsDestroyedOnes) {
    auto& root = world.create("Bird");
    auto& side = world.create("SideCamera", &root);
    auto& crash = world.create("Sounds").addComponent<AudioSource>();
    crash.clip = kClipCrash;
    auto& c1 = side.addComponent<AudioSource>();
    c1.clip = kClipChirp1;
    root.addComponent<AudioSource>().clip = kClipChirp2;
    crash.play();
    crash.play();
    // Long enough for the crash to end. The chirp is started only after this, so it is still
    // playing in the dump.
    audio.advance(5.f);
    c1.mute = true;
    c1.play();
    // The order is that in which the components were added, not that of the objects: Bird was
    // created first but got its source last. A child object is listed by its path from the root.
    const Json expected = Json::parse(R"([
        {"object": "Sounds", "plays": 2, "playing": false, "muted": false},
        {"object": "Bird/SideCamera", "plays": 1, "playing": true, "muted": true},
        {"object": "Bird", "plays": 0, "playing": false, "muted": false}
    ])");
    EXPECT_EQ(audio.dump(), expected);

    side.destroy();
    // destroy() is completed by this flush; the dump is checked only afterwards.
    world.flushDestroyed();
    ASSERT_EQ(audio.dump().size(), 2u);
    EXPECT_EQ(audio.dump()[1]["object"], "Bird");
    EXPECT_EQ(peak(mix(480)), 0.f) << "the destroyed source's voice went with it";
}

TEST_F(AudioSystemTest, SourceFieldsDumpUnderTheirNames) {
    auto& s = source("Sounds", kClipCrash);
    s.play();
    const Json f = s.fieldsToJson();
    for (const char* k : {"clip", "volume", "pitch", "loop", "mute", "playOnAwake", "music", "plays", "playing", "time"})
        EXPECT_TRUE(f.contains(k)) << k;
    std::string error;
    EXPECT_TRUE(s.setField("mute", true, error));
    EXPECT_TRUE(s.isMuted());
    EXPECT_TRUE(s.setField("playing", false, error));
    audio.advance(0.f);
    EXPECT_EQ(peak(mix(480)), 0.f) << "playing set to false from outside stops the sound";
}

TEST_F(AudioSystemTest, UnknownClipCountsThePlayStaysSilentAndEnds) {
    auto& s = source("Sounds", "no-such-clip");
    s.play();
    EXPECT_EQ(s.plays, 1);
    EXPECT_EQ(peak(mix(480)), 0.f);
    // The play is counted although there is nothing to play, and a single frame's advance ends it,
    // so a wrong clip name cannot leave a source playing for ever.
    audio.advance(1.f / 60.f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSystemTest, RestartBeginsAgainFromTheStart) {
    audio.addClip(makeClip("ramp", 1000, [](size_t i) { return static_cast<float>(i) * 0.0005f; }));
    auto& s = source("Sounds", "ramp");
    s.play();
    // Moves 500 frames in, where the ramp stands at 0.25, so a restart that kept its place would
    // be plain in the first sample.
    mix(500);
    s.play();
    audio.advance(0.f);  // the old sound has nobody left to hear it headless
    auto out = mix(10);
    EXPECT_NEAR(out[0], 0.f, 1e-6f);
    EXPECT_NEAR(out[2 * 9], 9 * 0.0005f, 1e-6f);
    EXPECT_EQ(s.plays, 2);
}

TEST_F(AudioSystemTest, LoudMixIsSoftClippedIntoRange) {
    for (int i = 0; i < 6; ++i) {
        auto& s = source("Loud", kClipCrash);
        s.volume = 1.f;
        s.play();
    }
    // Six crashes at full volume start together. The lower bound shows the sum really is loud, the
    // upper one that it stays within range.
    auto out = mix(4800);
    EXPECT_LE(peak(out), 1.f);
    EXPECT_GT(peak(out), 0.9f);
}

TEST(SoftClip, IdentityBelowTheKneeMonotoneAndBounded) {
    EXPECT_EQ(softClip(0.5f), 0.5f);
    // 0.75 must come back unchanged, so the knee lies no lower than that. The loop then checks up
    // to about 20, far beyond full scale, that the curve never falls, never passes 1 and is
    // exactly symmetric about zero.
    EXPECT_EQ(softClip(-0.75f), -0.75f);
    float prev = softClip(0.f);
    for (float x = 0.01f; x < 20.f; x += 0.01f) {
        const float y = softClip(x);
        EXPECT_GE(y, prev);
        EXPECT_LE(y, 1.f);
        EXPECT_EQ(softClip(-x), -y);
        prev = y;
    }
}

// The count and the playing state belong to the source itself, so game code can call play() and
// stop() in a world that has no audio.
TEST(AudioSourceAlone, CountsPlaysWithoutAnAudioSystem) {
    World world;
    auto& s = world.create("Sounds").addComponent<AudioSource>();
    s.play();
    s.play();
    EXPECT_EQ(s.plays, 2);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSystemLife, SourcesOutliveTheSystemSafely) {
    World world;
    AudioSource* s;
    {
        AudioSystem audio(world);
        world.addObserver(&audio);
        s = &world.create("Sounds").addComponent<AudioSource>();
        s->clip = kClipCrash;
        s->play();
        world.removeObserver(&audio);
    }
    // The source was still playing when its system was destroyed at the end of the inner scope.
    // Playing it again must not reach for that system, and the count carries on from 1 to 2.
    s->play();
    EXPECT_EQ(s->plays, 2);
}

TEST(AudioDeviceOpen, AFailingDeviceLeavesTheGameSilentButRunning) {
    World world;
    AudioSystem audio(world);
    world.addObserver(&audio);
    EXPECT_FALSE(audio.openDevice(std::make_unique<FakeDevice>(true)));
    EXPECT_FALSE(audio.deviceOpen());
    auto& s = world.create("Sounds").addComponent<AudioSource>();
    s.clip = kClipCrash;
    s.play();
    // With no device pulling frames, the two seconds passed here move the sound past its end.
    audio.advance(2.f);
    EXPECT_FALSE(s.isPlaying()) << "the headless clock still runs";
    world.removeObserver(&audio);
}

TEST(AudioDeviceOpen, SdlWithoutAUsableDriverFallsBackToSilence) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The variable is set before openDevice, since SDL reads it when choosing its driver, and
    // unset at the end so that later tests in this process do not inherit it.
    World world;
    AudioSystem audio(world);
    EXPECT_FALSE(audio.openDevice());
    EXPECT_FALSE(audio.deviceOpen());
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioDeviceOpen, SdlDummyDriverOpensAndCloses) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    World world;
    AudioSystem audio(world);
    world.addObserver(&audio);
    auto& s = world.create("Music").addComponent<AudioSource>();
    s.clip = kClipChirp1;
    s.loop = true;
    s.play();
    const bool opened = audio.openDevice();
    // Playback is checked only if the driver opened; either way the system must end up with no
    // device open.
    if (opened) {
        EXPECT_TRUE(audio.deviceOpen());
        audio.advance(0.f);
        EXPECT_TRUE(s.isPlaying());
        audio.closeDevice();
    }
    EXPECT_FALSE(audio.deviceOpen());
    world.removeObserver(&audio);
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace vollary
