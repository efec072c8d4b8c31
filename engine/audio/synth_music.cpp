/*
 * Makes two looping pieces of music by adding synthesised notes into a stereo buffer as long as
 * the loop. A song is first written out as a list of notes timed in beats; a renderer then takes
 * them in list order, turns beats into frames and runs the sample loop of the note's instrument.
 * Scaling to the final peak needs the complete sum, so it waits until the last note is in. Noise
 * seeds advance once a note, so list order is part of the sound.
 */
#include "engine/audio/synth.h"
#include "engine/audio/synth_detail.h"

namespace vollary {

using namespace synth_detail;

namespace {

// ---- Music ----------------------------------------------------------------------------

enum class Instrument { Pad, Bell, Bass, Pluck, Lead, Kick, Snare, Hat };

// Times count in beats from the start of the song. Drums ignore midi and beats: renderNote fixes
// their pitch and length.
struct Note {
    double beat;   // start
    double beats;  // held for
    int midi;
    float velocity;
    Instrument instrument;
};

// The length comes from the bar count at four beats a bar, not from the last note: 8 bars at 72
// bpm are 32 beats of 0.833 s, or 26.67 s.
struct Song {
    double bpm;
    int bars;
    std::vector<Note> notes;
    double secondsPerBeat() const { return 60.0 / bpm; }
    double seconds() const { return bars * 4 * secondsPerBeat(); }
};

// Writes into a stereo loop; anything past the end wraps to the start, so the loop is seamless.
class LoopBuffer {
public:
    explicit LoopBuffer(size_t frames) : frames_(frames), s_(frames * 2, 0.f) {}
    void add(size_t frame, float l, float r) {
        // Left and right interleave, hence the factor 2. In a loop of 1,280,000 frames, frame
        // 1,280,100 lands on frame 100. The modulo needs a loop of at least one frame.
        const size_t i = (frame % frames_) * 2;
        s_[i] += l;
        s_[i + 1] += r;
    }
    size_t frames() const { return frames_; }
    std::vector<float>& samples() { return s_; }

private:
    size_t frames_;
    std::vector<float> s_;
};

// Equal-power pan gains, pan in [-1, 1].
std::pair<float, float> panGains(float pan) {
    // Maps pan to an angle between 0 and a quarter turn, so the squares of the two gains sum to 1.
    // The centre gives 0.707 on both sides; 0.2 gives about 0.59 left and 0.81 right.
    const double a = (pan + 1.0) * kPi / 4.0;
    return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

struct Envelope {
    double attack, decay, sustain, release;  // seconds, seconds (time constant), level, seconds
};

// Walks an envelope sample by sample for a note held `held` seconds; 0 once the release is over.
class EnvelopeWalk {
public:
    // The floors of one frame and of 1e-4 s keep the ramps in next() and the decay factor from
    // dividing by zero.
    EnvelopeWalk(const Envelope& e, double held)
        : sustain_(static_cast<float>(e.sustain)),
          attackN_(std::max<size_t>(1, framesFor(e.attack))),
          heldN_(framesFor(held)),
          releaseN_(std::max<size_t>(1, framesFor(e.release))),
          decayK_(static_cast<float>(std::exp(-1.0 / (std::max(e.decay, 1e-4) * kRate)))) {}
    size_t length() const { return heldN_ + releaseN_; }
    float next() {
        const size_t i = i_++;
        if (i < heldN_) {
            if (i < attackN_) {
                level_ = ramp(static_cast<float>(i) / static_cast<float>(attackN_));
            } else {
                g_ *= decayK_;
                level_ = sustain_ + (1.f - sustain_) * g_;
            }
            return level_;
        }
        // The release starts from the last level reached, which level_ still holds, so a note let
        // go in mid-attack fades from there without a jump.
        const size_t r = i - heldN_;
        if (r >= releaseN_) return 0.f;
        return level_ * (1.f - ramp(static_cast<float>(r) / static_cast<float>(releaseN_)));
    }

private:
    // A quarter cycle ahead turns the sine into a cosine. Nothing clamps x here; both callers keep
    // it in [0, 1).
    static float ramp(float x) { return 0.5f - 0.5f * sine()(0.5 * x + 0.25); }  // smoothRamp by table
    float sustain_;
    size_t attackN_, heldN_, releaseN_;
    float decayK_;
    float g_ = 1.f, level_ = 0.f;
    size_t i_ = 0;
};

// exp(-t / tau) one sample at a time.
struct Decay {
    float k, v = 1.f;
    explicit Decay(double tau) : k(static_cast<float>(std::exp(-1.0 / (tau * kRate)))) {}
    float next() {
        const float out = v;
        v *= k;
        return out;
    }
};

// Adds one note to the loop. The seed matters only to the instruments with noise in them (pluck,
// snare and hat). Pitched notes last for their held time plus the release, drums for a fixed time.
void renderNote(LoopBuffer& buf, const Note& n, double secondsPerBeat, uint32_t seed) {
    const auto& sn = sine();
    const double f = midiToHz(n.midi);
    const size_t start = framesFor(n.beat * secondsPerBeat);
    const double held = n.beats * secondsPerBeat;
    const float v = n.velocity;

    switch (n.instrument) {
        case Instrument::Pad: {
            // Two slightly detuned soft triangles, one per side, through a gentle low-pass.
            EnvelopeWalk env({0.6, 1.5, 0.75, 1.2}, held);
            const size_t len = env.length();
            double pl = 0.0, pr = 0.37;
            float lpL = 0, lpR = 0;
            const float k = 0.18f;
            for (size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / kRate;
                // Only the left side drifts, by 0.2 % at 0.3 Hz, so the slow beating between the
                // sides keeps changing speed.
                const double wob = 1.0 + 0.002 * sn(0.3 * t);
                pl += f * 0.9985 * wob / kRate;
                pr += f * 1.0015 / kRate;
                const float tl = 4.f * std::fabs(static_cast<float>(pl - std::floor(pl)) - 0.5f) - 1.f;
                const float tr = 4.f * std::fabs(static_cast<float>(pr - std::floor(pr)) - 0.5f) - 1.f;
                lpL += k * (tl - lpL);
                lpR += k * (tr - lpR);
                const float e = env.next() * v;
                buf.add(start + i, e * (0.8f * lpL + 0.2f * lpR), e * (0.2f * lpL + 0.8f * lpR));
            }
            break;
        }
        case Instrument::Bell: {
            // Two-operator FM: a glassy strike that mellows as the modulation dies away.
            EnvelopeWalk env({0.004, 0.9, 0.0, 0.25}, held);
            const size_t len = env.length();
            const auto [gl, gr] = panGains(0.2f);
            Decay mod(0.25);
            for (size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double index = 1.3 * mod.next() + 0.15;
                const double ph = f * t;
                // The modulator runs at the note's own frequency, so the overtones it adds stay
                // harmonic. The index is in radians and the table takes cycles, hence the division
                // by 2 pi; it falls from 1.45 toward 0.15.
                const float s = sn(ph + index * sn(ph) / kTwoPi) + 0.12f * sn(2 * ph);
                const float e = env.next() * v;
                buf.add(start + i, gl * e * s, gr * e * s);
            }
            break;
        }
        case Instrument::Lead: {
            // A round square: odd harmonics only, with a delayed vibrato.
            EnvelopeWalk env({0.008, 0.25, 0.65, 0.08}, held);
            const size_t len = env.length();
            const auto [gl, gr] = panGains(0.15f);
            double ph = 0;
            for (size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / kRate;
                // The vibrato deepens over 0.3 s, so short notes stay nearly straight: one held
                // for 0.18 s gets to a depth of about 0.36 %, not the full 0.6 %.
                const double vib = 1.0 + 0.006 * std::min(1.0, t / 0.3) * sn(5.5 * t);
                // The frequency changes as the note goes on, so the phase is summed frame by
                // frame; multiplying the current frequency by t would bend the pitch more the
                // longer the note lasts.
                ph += f * vib / kRate;
                const float s = sn(ph) + 0.30f * sn(3 * ph) + 0.14f * sn(5 * ph) + 0.06f * sn(7 * ph);
                const float e = env.next() * v;
                buf.add(start + i, gl * e * s, gr * e * s);
            }
            break;
        }
        case Instrument::Bass: {
            EnvelopeWalk env({0.012, 0.35, 0.6, 0.12}, held);
            const size_t len = env.length();
            for (size_t i = 0; i < len; ++i) {
                const double ph = f * static_cast<double>(i) / kRate;
                const float s = sn(ph) + 0.28f * sn(2 * ph) + 0.08f * sn(3 * ph);
                const float e = env.next() * v;
                buf.add(start + i, e * s, e * s);
            }
            break;
        }
        case Instrument::Pluck: {
            // A plucked string: a burst of filtered noise circulating in a short delay line.
            const size_t period = std::max<size_t>(2, static_cast<size_t>(std::llround(kRate / f)));
            // Holds one period of the string in whole samples: MIDI 84 is 1046.5 Hz, and 48000 /
            // 1046.5 = 45.87 gives 46. The floor of 2 leaves each sample a neighbour for the
            // averaging below.
            std::vector<float> line(period);
            Noise noise(seed);
            float lp = 0;
            for (auto& x : line) {
                lp += 0.5f * (noise.next() - lp);
                x = lp;
            }
            // The string rings on its own; the envelope only softens the onset and damps it after the note.
            EnvelopeWalk env({0.002, 1.0, 1.0, 0.6}, held);
            const size_t len = env.length();
            const auto [gl, gr] = panGains(-0.35f);
            size_t at = 0;
            for (size_t i = 0; i < len; ++i) {
                const size_t nx = (at + 1) % period;
                const float out = line[at];
                // Averaging neighbours wears down the high partials fastest on each trip round the
                // line, and 0.996 drains the rest, so the tone darkens as it fades.
                line[at] = 0.996f * 0.5f * (line[at] + line[nx]);
                at = nx;
                const float e = env.next() * v;
                buf.add(start + i, gl * e * out, gr * e * out);
            }
            break;
        }
        case Instrument::Kick: {
            const size_t len = framesFor(0.32);
            double ph = 0;
            for (size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / kRate;
                ph += (48.0 + 110.0 * std::exp(-t / 0.035)) / kRate;
                // A fast rise, an exponential fall, then a closing ramp from 0.25 s that reaches
                // zero at 0.32 s, just where len ends. The snare and hat close the same way, so
                // change a drum's length and its ramp together or the tail stops short of zero.
                const float e = smoothRamp(static_cast<float>(t / 0.002)) * static_cast<float>(std::exp(-t / 0.09)) *
                                (1.f - smoothRamp(static_cast<float>((t - 0.25) / 0.07))) * v;
                const float s = sn(ph) * e;
                buf.add(start + i, s, s);
            }
            break;
        }
        case Instrument::Snare: {
            const size_t len = framesFor(0.22);
            Noise noise(seed);
            float prev = 0;
            for (size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const float w = noise.next();
                const float hp = w - 0.6f * prev;  // thin the noise toward the top
                prev = w;
                const float body = sn(190.0 * t) * static_cast<float>(std::exp(-t / 0.04));
                const float e = smoothRamp(static_cast<float>(t / 0.0015)) * static_cast<float>(std::exp(-t / 0.06)) *
                                (1.f - smoothRamp(static_cast<float>((t - 0.17) / 0.05))) * v;
                const float s = e * (0.55f * hp + 0.6f * body);
                const auto [gl, gr] = panGains(0.05f);
                buf.add(start + i, gl * s, gr * s);
            }
            break;
        }
        case Instrument::Hat: {
            const size_t len = framesFor(0.07);
            Noise noise(seed);
            float prev = 0;
            const auto [gl, gr] = panGains(0.3f);
            for (size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const float w = noise.next();
                // Differencing neighbouring samples cancels the low end: a constant input gives 0,
                // while one that flips sign on every sample passes in full.
                const float hp = 0.5f * (w - prev);
                prev = w;
                const float e = smoothRamp(static_cast<float>(t / 0.001)) * static_cast<float>(std::exp(-t / 0.018)) *
                                (1.f - smoothRamp(static_cast<float>((t - 0.05) / 0.02))) * v;
                buf.add(start + i, gl * e * hp, gr * e * hp);
            }
            break;
        }
    }
}

// A song made note by note, in the song's order, so however the work is spread the sums (and so
// the samples) are the same.
class NoteByNote final : public SongRender {
public:
    // buf_ takes its size from song_, so song_ must stay declared before it. The name is kept as a
    // pointer and must last until finish() has used it.
    NoteByNote(Song song, const char* name, float peak)
        : song_(std::move(song)), name_(name), peak_(peak), buf_(framesFor(song_.seconds())) {}
    bool renderNext() override {
        if (next_ >= song_.notes.size()) return false;
        // The seed steps for every note, noisy or not, so a note's noise depends on its place in
        // the list: insert one early on and the later plucks, snares and hats get different noise.
        // Unsigned overflow simply wraps.
        seed_ = seed_ * 1664525u + 1013904223u;
        renderNote(buf_, song_.notes[next_++], song_.secondsPerBeat(), seed_);
        // False comes with the last note itself, not one call later.
        return next_ < song_.notes.size();
    }
    AudioClip finish() override {
        while (renderNext()) continue;
        AudioClip c;
        c.name = name_;
        c.channels = 2;
        // Moves the samples out of the loop, so finish() is for one call only.
        c.samples = std::move(buf_.samples());
        // Summed notes can pass 1, so one gain brings the whole loop to the peak. There is no
        // fadeEnds here, because a fade would leave a dip at the loop point.
        normalise(c.samples, peak_);
        return c;
    }

private:
    Song song_;
    const char* name_;
    float peak_;
    LoopBuffer buf_;
    uint32_t seed_ = 0x51a7u;
    size_t next_ = 0;
};

struct Chord {
    std::array<int, 4> pad;  // voicing, MIDI
    int bass;                // root, MIDI
};

// The menu piece: 8 bars at 72 beats per minute, soft pad, plucked arpeggios, a bell melody.
Song menuSong() {
    Song s{72.0, 8, {}};
    const std::array<Chord, 8> chords{{
        {{60, 64, 67, 71}, 48},  // Cmaj7
        {{57, 60, 64, 67}, 45},  // Am7
        {{53, 57, 60, 64}, 41},  // Fmaj7
        {{55, 59, 62, 64}, 43},  // G6
        {{52, 55, 59, 62}, 40},  // Em7
        {{57, 60, 64, 67}, 45},  // Am7
        {{53, 57, 60, 62}, 38},  // Dm7
        {{55, 60, 62, 65}, 43},  // G7sus4
    }};
    for (int bar = 0; bar < 8; ++bar) {
        const double b0 = bar * 4.0;
        const Chord& c = chords[static_cast<size_t>(bar)];
        // Each pad note fills its bar, and its 1.2 s release laps over the next chord; in the last
        // bar it wraps round onto the first.
        for (int m : c.pad) s.notes.push_back({b0, 4.0, m, 0.16f, Instrument::Pad});
        s.notes.push_back({b0, 2.75, c.bass, 0.42f, Instrument::Bass});
        s.notes.push_back({b0 + 3.0, 0.9, c.bass + 7, 0.30f, Instrument::Bass});
        // Arpeggio up and back down, eighth notes, an octave above the pad.
        const std::array<int, 8> order{0, 1, 2, 3, 4, 3, 2, 1};
        for (int i = 0; i < 8; ++i) {
            const size_t k = static_cast<size_t>(order[static_cast<size_t>(i)]);
            // Steps 0 to 3 are the chord an octave up, and step 4 is its first note two octaves
            // up: bar 0 plays 72, 76, 79, 83, 84, 83, 79, 76.
            const int m = (k < 4 ? c.pad[k] : c.pad[0] + 12) + 12;
            const float vel = (i % 2 == 0 ? 0.30f : 0.22f);
            s.notes.push_back({b0 + i * 0.5, 0.45, m, vel, Instrument::Pluck});
        }
    }
    // Melody: {bar, beat in bar, beats, midi}
    struct M {
        int bar;
        double beat, beats;
        int midi;
    };
    const M melody[] = {
        {0, 0, 1, 76},     {0, 1, 1, 79}, {0, 2, 2, 74}, {1, 0, 1, 72}, {1, 1, 1, 76}, {1, 2, 2, 69}, {2, 0, 1.5, 72},
        {2, 1.5, 0.5, 74}, {2, 2, 1, 76}, {2, 3, 1, 81}, {3, 0, 3, 79}, {3, 3, 1, 74}, {4, 0, 1, 71}, {4, 1, 1, 74},
        {4, 2, 2, 79},     {5, 0, 1, 76}, {5, 1, 1, 74}, {5, 2, 2, 72}, {6, 0, 1, 74}, {6, 1, 1, 77}, {6, 2, 1, 81},
        {6, 3, 1, 79},     {7, 0, 2, 79}, {7, 2, 1, 74}, {7, 3, 1, 71},
    };
    for (const auto& m : melody)
        s.notes.push_back({m.bar * 4.0 + m.beat, m.beats * 0.92, m.midi, 0.50f, Instrument::Bell});
    return s;
}

// The flight piece: 16 bars at 140 beats per minute, drums, pulsing bass, arpeggio and a square lead.
Song flightSong() {
    Song s{140.0, 16, {}};
    const std::array<Chord, 4> chords{{
        {{60, 64, 67, 72}, 36},  // C
        {{59, 62, 67, 71}, 43},  // G
        {{57, 60, 64, 69}, 45},  // Am
        {{57, 60, 65, 69}, 41},  // F
    }};
    for (int bar = 0; bar < 16; ++bar) {
        const double b0 = bar * 4.0;
        const Chord& c = chords[static_cast<size_t>(bar % 4)];
        // Drums: four-on-the-floor-ish kick, backbeat snare, eighth hats with the off-beats lifted.
        s.notes.push_back({b0 + 0, 0.5, 0, 0.95f, Instrument::Kick});
        s.notes.push_back({b0 + 2, 0.5, 0, 0.90f, Instrument::Kick});
        if (bar % 2 == 1) s.notes.push_back({b0 + 2.5, 0.5, 0, 0.70f, Instrument::Kick});
        s.notes.push_back({b0 + 1, 0.5, 0, 0.55f, Instrument::Snare});
        s.notes.push_back({b0 + 3, 0.5, 0, 0.55f, Instrument::Snare});
        if (bar % 4 == 3) s.notes.push_back({b0 + 3.75, 0.25, 0, 0.35f, Instrument::Snare});
        for (int i = 0; i < 8; ++i) s.notes.push_back({b0 + i * 0.5, 0.25, 0, i % 2 ? 0.34f : 0.20f, Instrument::Hat});
        // Bass: eighths on the root, jumping the octave on the off-beats.
        for (int i = 0; i < 8; ++i)
            s.notes.push_back({b0 + i * 0.5, 0.40, c.bass + (i % 2 ? 12 : 0), 0.38f, Instrument::Bass});
        // Sixteenth arpeggio, quiet, an octave up.
        const std::array<int, 4> order{0, 2, 1, 3};
        for (int i = 0; i < 16; ++i) {
            // The order skips through the chord: bar 0 plays 72, 79, 76, 84, four times over.
            const int m = c.pad[static_cast<size_t>(order[static_cast<size_t>(i % 4)])] + 12;
            s.notes.push_back({b0 + i * 0.25, 0.22, m, (i % 4 == 0) ? 0.22f : 0.15f, Instrument::Pluck});
        }
        s.notes.push_back({b0, 4.0, c.pad[0], 0.06f, Instrument::Pad});
        s.notes.push_back({b0, 4.0, c.pad[2], 0.06f, Instrument::Pad});
    }
    struct M {
        double beat, beats;
        int midi;
    };
    const std::vector<M> phraseA{
        {0, 0.5, 72}, {0.5, 0.5, 76}, {1, 1, 79},  {2, 0.5, 76},  {2.5, 0.5, 79},  {3, 1, 84},   {4, 1, 83},
        {5, 0.5, 79}, {5.5, 0.5, 74}, {6, 2, 79},  {8, 0.5, 81},  {8.5, 0.5, 79},  {9, 0.5, 76}, {9.5, 0.5, 72},
        {10, 1, 76},  {11, 1, 81},    {12, 1, 77}, {13, 0.5, 76}, {13.5, 0.5, 74}, {14, 2, 72},
    };
    const std::vector<M> phraseB{
        {0, 0.5, 79},   {0.5, 0.5, 79}, {1, 1, 84},      {2, 0.5, 83},  {2.5, 0.5, 81},  {3, 1, 79},     {4, 0.5, 74},
        {4.5, 0.5, 76}, {5, 1, 79},     {6, 1, 83},      {7, 1, 86},    {8, 1.5, 84},    {9.5, 0.5, 83}, {10, 1, 81},
        {11, 1, 76},    {12, 0.5, 77},  {12.5, 0.5, 81}, {13, 0.5, 79}, {13.5, 0.5, 77}, {14, 1, 76},    {15, 1, 74},
    };
    const std::array<const std::vector<M>*, 4> form{&phraseA, &phraseB, &phraseA, &phraseB};
    // Phrase p starts at beat 16p, so the third starts at beat 32, and four phrases of 16 beats
    // fill the 16 bars exactly. Beats inside a phrase count from its own start.
    for (size_t p = 0; p < form.size(); ++p)
        for (const auto& m : *form[p])
            s.notes.push_back(
                {static_cast<double>(p) * 16.0 + m.beat, m.beats * 0.85, m.midi, 0.30f, Instrument::Lead});
    return s;
}

}  // namespace

// Builds the note list to read its tempo and bar count, but renders no sound.
double synth_detail::menuMusicSeconds() { return menuSong().seconds(); }
double synth_detail::flightMusicSeconds() { return flightSong().seconds(); }

std::unique_ptr<SongRender> synth_detail::menuMusicRender() {
    return std::make_unique<NoteByNote>(menuSong(), kClipMenuMusic, 0.7f);
}
std::unique_ptr<SongRender> synth_detail::flightMusicRender() {
    return std::make_unique<NoteByNote>(flightSong(), kClipFlightMusic, 0.7f);
}

// With no note made yet, finish() renders them all itself, so this path and the piecewise one give
// the same samples.
AudioClip synthMenuMusic() { return menuMusicRender()->finish(); }
AudioClip synthFlightMusic() { return flightMusicRender()->finish(); }

}  // namespace vollary
