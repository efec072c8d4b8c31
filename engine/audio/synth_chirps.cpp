#include "engine/audio/synth.h"
#include "engine/audio/synth_detail.h"

namespace vollary {

using namespace synth_detail;

namespace {

// ---- Chirps -------------------------------------------------------------------------

// One syllable of a call: a pitched sweep with a little warble.
struct Syllable {
    double start;     // seconds
    double length;    // seconds
    double f0, f1;    // Hz at the start and the end
    double curve;     // sweep shape: 1 straight, <1 fast then slow, >1 slow then fast
    double warbleHz;  // frequency wobble rate
    double warble;    // wobble depth, fraction of the frequency
    float amp;
};

// Three calls: a bright two-note tweet, a quick falling trill, and a "chew-ee" that drops and rises.
const std::vector<Syllable>& chirpSyllables(int variant) {
    static const std::vector<Syllable> calls[3] = {
        {{0.000, 0.070, 3200, 5000, 0.7, 45, 0.015, 1.00f}, {0.095, 0.050, 4600, 3300, 1.3, 60, 0.020, 0.75f}},
        {{0.000, 0.032, 4500, 3500, 1.0, 0, 0.0, 0.90f},
         {0.045, 0.032, 4700, 3600, 1.0, 0, 0.0, 1.00f},
         {0.090, 0.032, 4800, 3700, 1.0, 0, 0.0, 0.85f},
         {0.135, 0.040, 5000, 3500, 1.2, 0, 0.0, 0.60f}},
        {{0.000, 0.085, 5800, 2700, 0.6, 35, 0.010, 0.90f}, {0.100, 0.075, 2600, 4700, 1.6, 50, 0.025, 1.00f}},
    };
    return calls[((variant % 3) + 3) % 3];
}

constexpr double kChirpTail = 0.02;  // a breath of silence after the last syllable

void renderSyllable(std::vector<float>& out, const Syllable& s) {
    const auto& sn = sine();
    const size_t first = framesFor(s.start);
    const size_t n = framesFor(s.length);
    double phase = 0;
    for (size_t i = 0; i < n && first + i < out.size(); ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n);
        const double t = static_cast<double>(i) / kRate;
        double f = s.f0 + (s.f1 - s.f0) * std::pow(x, s.curve);
        if (s.warble > 0) f *= 1.0 + s.warble * sn(s.warbleHz * t);
        phase += f / kRate;
        // Quick attack, a body that thins out, and a soft end; harmonics fade faster than the tone.
        const float xf = static_cast<float>(x);
        const float env = smoothRamp(xf / 0.12f) * std::pow(1.f - xf, 0.8f) * smoothRamp((1.f - xf) / 0.08f);
        const float bright = 1.f - 0.6f * xf;
        const float v = sn(phase) + 0.22f * bright * sn(2 * phase + 0.1) + 0.07f * bright * sn(3 * phase + 0.3);
        out[first + i] += s.amp * env * v;
    }
}

}  // namespace

double synth_detail::chirpSeconds(int variant) {
    double end = 0;
    for (const auto& s : chirpSyllables(variant)) end = std::max(end, s.start + s.length);
    return end + kChirpTail;
}

AudioClip synthChirp(int variant) {
    AudioClip c;
    c.name = chirpClipName(variant);
    c.channels = 1;
    c.samples.assign(framesFor(chirpSeconds(variant)), 0.f);
    for (const auto& s : chirpSyllables(variant)) renderSyllable(c.samples, s);
    normalise(c.samples, 0.7f);
    fadeEnds(c, framesFor(0.002), framesFor(0.002));
    return c;
}

AudioClip synthCrash() {
    const auto& sn = sine();
    AudioClip c;
    c.name = kClipCrash;
    c.channels = 1;
    const size_t n = framesFor(kCrashSeconds);
    c.samples.assign(n, 0.f);
    Noise noise(0xc7a5u);
    Noise debris(0xd3b7u);
    double ph = 0;
    float lp = 0, bp1 = 0, bp2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The thump: a low tone falling from 110 Hz toward 40 Hz.
        ph += (40.0 + 70.0 * std::exp(-t / 0.06)) / kRate;
        const float thump =
            sn(ph) * smoothRamp(static_cast<float>(t / 0.003)) * static_cast<float>(std::exp(-t / 0.13));
        // The burst: noise whose brightness closes quickly, like a soft impact.
        const double cutoff = 500.0 + 5500.0 * std::exp(-t / 0.05);
        const float a = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoff / kRate));
        lp += a * (noise.next() - lp);
        const float burst = lp * smoothRamp(static_cast<float>(t / 0.002)) * static_cast<float>(std::exp(-t / 0.10));
        // Rattle: band-limited noise arriving a moment later, for bits settling.
        const float d = debris.next();
        bp1 += 0.25f * (d - bp1);
        bp2 += 0.25f * (bp1 - bp2);
        const double td = t - 0.06;
        const float rattle = td > 0 ? (bp1 - bp2) * smoothRamp(static_cast<float>(td / 0.01)) *
                                          static_cast<float>(std::exp(-td / 0.18)) * (1.f + 0.5f * sn(23.0 * t))
                                    : 0.f;
        c.samples[i] = 0.9f * thump + 0.7f * burst + 0.9f * rattle;
    }
    normalise(c.samples, 0.85f);
    fadeEnds(c, framesFor(0.001), framesFor(0.06));
    return c;
}

}  // namespace vollary
