#pragma once
// The frame times a window or a page hands the engine: the wall clock's time between frames in
// whole ticks of 1/1024 s, what the rounding leaves carried to the next frame. Game time follows
// the wall clock within half a tick (0.5 ms); the times are exact in float and double alike, and a
// replay stores them as small numbers that mostly repeat.
namespace vollary {

class FrameClock {
public:
    static constexpr double kTick = 1.0 / 1024.0;
    explicit FrameClock(double maxStep = 0.1) : maxStep_(maxStep) {}
    // The frame time of a frame that began `wallSeconds` after the previous one; a long stall (a
    // dragged window, a debugger) counts as `maxStep`.
    double next(double wallSeconds);

private:
    double maxStep_;
    double owed_ = 0;  // wall time not yet handed over, within half a tick
};

}  // namespace vollary
