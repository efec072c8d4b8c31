/*
 * Checks the synthesised clips as plain sample data, without an engine or a device. A shared table
 * of finished clips, built on first use, feeds the tests that look at range, silence, loop points
 * and stereo. Other tests synthesise clips afresh and compare them with that table, either in one
 * go or in pieces through ClipMaker. Expected loop flags and channel counts are written into the
 * table by hand, so they are checked against the clips and not copied from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/audio/synth.h"
#include "tests/engine/audio/audio_test_util.h"

namespace vollary {
namespace {

struct Made {
    std::string name;
    AudioClip clip;
    bool loops;
    int channels;
};

// Every built-in clip, made once for the whole program (music takes a moment under the sanitizers).
const std::vector<Made>& builtins() {
    // The order matters: SameSamplesOnEveryCall pairs its makers with these entries by index,
    // chirps 0 to 2 first, then crash, menu music and flight music.
    static const std::vector<Made> all = [] {
        std::vector<Made> v;
        for (int i = 0; i < 3; ++i) v.push_back({chirpClipName(i), synthChirp(i), false, 1});
        v.push_back({kClipCrash, synthCrash(), false, 1});
        v.push_back({kClipMenuMusic, synthMenuMusic(), true, 2});
        v.push_back({kClipFlightMusic, synthFlightMusic(), true, 2});
        return v;
    }();
    return all;
}

TEST(Synth, EveryClipIsNamedSizedAndWithinRange) {
    for (const auto& m : builtins()) {
        SCOPED_TRACE(m.name);
        const AudioClip& c = m.clip;
        EXPECT_EQ(c.name, m.name);
        EXPECT_EQ(c.sampleRate, 48000);
        EXPECT_EQ(c.channels, m.channels);
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.samples.size() % static_cast<size_t>(c.channels), 0u);
        ASSERT_TRUE(builtinClipDuration(m.name).has_value());
        // The duration looked up by name has to agree with the real sample count, since callers
        // can ask for it without holding the clip.
        EXPECT_FLOAT_EQ(*builtinClipDuration(m.name), c.duration());
        float pk = 0;
        for (float s : c.samples) {
            // ASSERT leaves the test at the first bad sample; EXPECT could report a failure for
            // thousands of them.
            ASSERT_TRUE(std::isfinite(s));
            ASSERT_LE(std::fabs(s), 1.f);
            pk = std::max(pk, std::fabs(s));
        }
        EXPECT_GT(pk, 0.5f) << "loud enough to hear";
        EXPECT_LT(pk, 0.95f) << "headroom for the mix";
    }
}

TEST(Synth, DurationsFitTheirUse) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(synthChirp(i).duration(), 0.1f);
        EXPECT_LT(synthChirp(i).duration(), 0.4f);
    }
    EXPECT_GT(*builtinClipDuration(kClipCrash), 0.4f);
    for (const char* music : {kClipMenuMusic, kClipFlightMusic}) {
        EXPECT_GE(*builtinClipDuration(music), 16.f) << music;
        EXPECT_LE(*builtinClipDuration(music), 30.f) << music;
    }
    EXPECT_FALSE(builtinClipDuration("nope").has_value());
    EXPECT_FALSE(synthByName("nope").has_value());
}

TEST(Synth, SameSamplesOnEveryCall) {
    const std::vector<std::function<AudioClip()>> makers{
        [] { return synthChirp(0); }, [] { return synthChirp(1); },    [] { return synthChirp(2); },
        [] { return synthCrash(); },  [] { return synthMenuMusic(); }, [] { return synthFlightMusic(); }};
    for (size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE(builtins()[i].name);
        EXPECT_EQ(makers[i]().samples, builtins()[i].clip.samples);
    }
    // The name counts from one and the variant from zero, so chirp 2 is synthChirp(1).
    EXPECT_EQ(synthByName(kClipChirp2)->samples, synthChirp(1).samples);
    EXPECT_EQ(synthChirp(3).samples, synthChirp(0).samples) << "variants wrap around";
}

// The page makes its music a few milliseconds a frame: cut into the smallest pieces (one note each)
// or into none, the samples are the ones made at once.
TEST(Synth, AClipMadeInPiecesIsTheClipMadeAtOnce) {
    for (const Made& m : builtins()) {
        SCOPED_TRACE(m.name);
        // A zero time budget makes step() do the least work it can before returning. It returns
        // true once the clip is whole, and that last call is not counted by the loop, which is why
        // steps starts at 1: a clip finished by the first call gives 1.
        ClipMaker pieces(m.name);
        int steps = 1;
        while (!pieces.step(std::chrono::seconds(0))) ++steps;
        if (m.loops) EXPECT_GT(steps, 50) << "music is made note by note";
        else EXPECT_EQ(steps, 1) << "a short clip is one piece";
        auto clip = pieces.take();
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->name, m.name);
        EXPECT_EQ(clip->channels, m.channels);
        EXPECT_EQ(clip->samples, m.clip.samples);
    }
    // An unknown name is done from the start, so a loop that waits for done() ends; the failure
    // shows up in take().
    ClipMaker unknown("nope");
    EXPECT_TRUE(unknown.done());
    EXPECT_FALSE(unknown.take().has_value());
    ClipMaker unfinished(kClipMenuMusic);
    EXPECT_FALSE(unfinished.take().has_value()) << "nothing before it is whole";
}

TEST(Synth, OneShotsStartAndEndInSilence) {
    for (const auto& m : builtins()) {
        if (m.loops) continue;
        SCOPED_TRACE(m.name);
        const auto& s = m.clip.samples;
        // A one-shot that began or ended away from zero would be heard as a click.
        EXPECT_LT(std::fabs(s.front()), 1e-3f);
        EXPECT_LT(std::fabs(s.back()), 1e-3f);
    }
}

TEST(Synth, LoopsJoinWithoutAJump) {
    for (const auto& m : builtins()) {
        if (!m.loops) continue;
        SCOPED_TRACE(m.name);
        const AudioClip& c = m.clip;
        // The step across the loop point is no bigger than the steps inside the music.
        float maxStep = 0;
        // The largest step is taken over both channels together, and each channel's jump from last
        // frame to first is then held to it.
        for (size_t i = 1; i < c.frames(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                maxStep = std::max(maxStep, std::fabs(c.sample(i, ch) - c.sample(i - 1, ch)));
        for (int ch = 0; ch < 2; ++ch) EXPECT_LE(std::fabs(c.sample(0, ch) - c.sample(c.frames() - 1, ch)), maxStep);
        // Sound is going on at the loop point: no gap of silence.
        EXPECT_GT(test::rms(c.samples, 0, 4800), 0.01);
        // rms() counts interleaved samples, not frames: 4800 stereo samples are 2400 frames, or 50
        // ms at 48000 Hz.
        EXPECT_GT(test::rms(c.samples, c.samples.size() - 4800), 0.01);
    }
}

TEST(Synth, ChirpsAreBirdHighAndDifferFromEachOther) {
    for (int i = 0; i < 3; ++i) {
        // For example, 8000 crossings a second is 4000 Hz. Pairs of samples below 5% of the peak
        // are left out of the count, so a quiet fade does not pull the figure down.
        const double f = test::zeroCrossingRate(synthChirp(i)) / 2;  // two crossings per cycle
        EXPECT_GT(f, 2000) << "chirp " << i;
        EXPECT_LT(f, 8000) << "chirp " << i;
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            const AudioClip ca = synthChirp(a), cb = synthChirp(b);
            // Not the same sound: the overlapping part differs substantially.
            const size_t n = std::min(ca.frames(), cb.frames());
            // Identical clips give a diff of 0, while two unrelated clips of equal energy give
            // about twice that energy, so the 0.5 limit lies well between them.
            double diff = 0, energy = 0;
            for (size_t i = 0; i < n; ++i) {
                diff += std::pow(ca.samples[i] - cb.samples[i], 2);
                energy += std::pow(ca.samples[i], 2);
            }
            EXPECT_GT(diff, 0.5 * energy) << a << " vs " << b;
        }
}

TEST(Synth, CrashIsLowAndNoisyAndMusicIsStereo) {
    const AudioClip crash = synthCrash();
    EXPECT_LT(test::zeroCrossingRate(crash) / 2, 2000) << "weight in the low end, unlike a chirp";
    for (const auto& m : builtins()) {
        if (!m.loops) continue;
        const AudioClip& c = m.clip;
        double d = 0;
        // Reading one frame in seven keeps this quick on long music: 16 s at 48000 Hz is 768000
        // frames, of which about 110000 are read.
        for (size_t i = 0; i < c.frames(); i += 7) d += std::fabs(c.sample(i, 0) - c.sample(i, 1));
        EXPECT_GT(d, 0.0) << m.name << ": the two sides differ";
    }
}

}  // namespace
}  // namespace vollary
