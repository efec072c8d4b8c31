#pragma once
// How finely the view is drawn, and a step that picks it from the frame rate the page keeps. A
// software rasterizer (or a weak phone) pays for every pixel and every multisample; the page first
// drops multisampling, then the costlier shading, then the scale of what it draws, until it keeps the
// frame rate, and tries the finer level again now and then.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vollary {

struct DrawDetail {
    float scale = 1.f;  // of the page's drawing buffer, which the page stretches over its window
    int samples = 0;    // multisamples of the 3D view
    bool lean = false;  // lean shading: light and fog per vertex, only point lights per pixel
    bool operator==(const DrawDetail&) const = default;
};

// Finest first.
struct QualityLevel {
    std::string_view name;
    DrawDetail detail;
};
const std::vector<QualityLevel>& qualityLevels();
std::optional<size_t> qualityLevelNamed(std::string_view name);

// True for a GL renderer string that names a software rasterizer (which pays for every pixel and
// every multisample on the CPU).
bool isSoftwareRenderer(std::string_view glRenderer);
// The level a window starts at: the finest on a GPU, the finest that draws lean on a software
// rasterizer.
size_t windowQualityLevel(bool softwareRenderer);

class AdaptiveQuality {
public:
    struct Tuning {
        double targetFps = 60;
        // A level is too slow when its frames run below this share of the target on average.
        double dropBelow = 0.92;
        size_t windowFrames = 30;     // frames judged together
        size_t startFrames = 30;      // the first frames of all are not judged (shaders, uploads)
        size_t warmUpFrames = 10;     // nor the first ones after a change
        double firstHoldSeconds = 4;  // at a level that keeps up, before the finer one is tried again
        double maxHoldSeconds = 60;   // each finer level that failed doubles the wait, up to this
        double pauseSeconds = 0.25;   // a longer gap is the page in the background, not a slow frame
    };
    AdaptiveQuality() : AdaptiveQuality(Tuning{}) {}
    explicit AdaptiveQuality(Tuning t, size_t startLevel = 0);

    // One drawn frame, `seconds` after the one before. Returns true when the level changed.
    bool frame(double seconds);
    size_t level() const { return level_; }
    const QualityLevel& current() const { return qualityLevels()[level_]; }

private:
    void change(size_t to);

    Tuning t_;
    size_t level_ = 0;
    std::vector<double> window_;
    size_t judged_ = 0;     // frames since the last change
    size_t skip_ = 0;       // frames not to judge after it
    double steady_ = 0;     // seconds this level has kept up
    double hold_ = 0;       // seconds to keep up before trying the finer level
    bool probing_ = false;  // this level was just tried from a coarser one
};

}  // namespace vollary
