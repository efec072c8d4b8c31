/*
 * Picks how finely the view is drawn from measured frame times. frame() averages windows of
 * frames: a slow window steps one level coarser, and enough steady time steps one level finer as a
 * trial, with the wait doubling when the trial fails. Levels are indices into qualityLevels(), 0
 * being the finest.
 */
#include "engine/render/frame_quality.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>

namespace vollary {

const std::vector<QualityLevel>& qualityLevels() {
    static const std::vector<QualityLevel> levels = {
        {"high", {1.f, 4, false}},
        {"medium", {1.f, 0, false}},
        {"low", {1.f, 0, true}},
        {"lower", {0.75f, 0, true}},
        {"lowest", {0.5f, 0, true}},
    };
    return levels;
}

std::optional<size_t> qualityLevelNamed(std::string_view name) {
    const auto& levels = qualityLevels();
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].name == name) return i;
    return std::nullopt;
}

bool isSoftwareRenderer(std::string_view r) {
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader", "swrast", "Software Rasterizer",
                                  "GDI Generic", "Microsoft Basic Render"})
        if (r.find(name) != std::string_view::npos) return true;
    return false;
}

size_t windowQualityLevel(bool softwareRenderer) {
    const auto& levels = qualityLevels();
    if (!softwareRenderer) return 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].detail.lean) return i;
    return levels.size() - 1;
}

AdaptiveQuality::AdaptiveQuality(Tuning t, size_t startLevel)
    : t_(t),
      level_(std::min(startLevel, qualityLevels().size() - 1)),
      skip_(t.startFrames),
      hold_(t.firstHoldSeconds) {}

// Starts the new level with nothing measured. probing_ and hold_ are left alone, as frame() keeps
// them across the change.
void AdaptiveQuality::change(size_t to) {
    level_ = to;
    window_.clear();
    judged_ = 0;
    skip_ = t_.warmUpFrames;
    steady_ = 0;
}

bool AdaptiveQuality::frame(double seconds) {
    if (seconds <= 0) return false;
    if (seconds > t_.pauseSeconds) {
        // Nothing was drawn for a while (a hidden page, a stall): start judging afresh.
        window_.clear();
        return false;
    }
    if (++judged_ <= skip_) return false;
    window_.push_back(seconds);
    if (window_.size() < t_.windowFrames) return false;
    const double mean = std::accumulate(window_.begin(), window_.end(), 0.0) / static_cast<double>(window_.size());
    window_.clear();
    // With a target of 60 and a share of 0.92, a mean below 55.2 frames per second is slow.
    const bool slow = 1.0 / mean < t_.targetFps * t_.dropBelow;
    if (slow) {
        // With the default tuning the waits run 4, 8, 16, 32, then 60 seconds.
        if (probing_) hold_ = std::min(hold_ * 2, t_.maxHoldSeconds);  // the finer level failed again
        probing_ = false;
        if (level_ + 1 < qualityLevels().size()) {
            change(level_ + 1);
            return true;
        }
        return false;
    }
    // The finer level that was tried keeps up: it stays, and the next attempt waits as at first.
    if (probing_) hold_ = t_.firstHoldSeconds;
    probing_ = false;
    // Only judged windows count: 30 frames at 60 per second add half a second, so a hold of 4
    // seconds takes about eight windows.
    steady_ += mean * static_cast<double>(t_.windowFrames);
    if (level_ > 0 && steady_ >= hold_) {
        change(level_ - 1);
        probing_ = true;
        return true;
    }
    return false;
}

}  // namespace vollary
