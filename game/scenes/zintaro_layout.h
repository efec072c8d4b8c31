#pragma once
// The arcade scene's geometry and tuning, shared by the scene, the pilot's tests and the benchmarks.
namespace vollary::zintaro {

// Every streamed segment is this wide; its tube pair stands at its right end.
inline constexpr float kSegmentWidth = 10.f;
inline constexpr float kTubeLocalX = 5.f;
inline constexpr float kTubeRadius = 0.9f;
inline constexpr float kTubeLipRadius = 1.05f;
inline constexpr float kGapHeight = 4.6f;
// Gap centres of the segment templates, low to high.
inline constexpr float kGapCentres[] = {-0.2f, 0.7f, 1.6f, 2.5f, 3.4f, 4.3f};
// The ground's top face; touching it ends the run.
inline constexpr float kGroundTop = -4.f;
// The tubes reach far above the top of the view, up to a ceiling that ends a run flown over them.
inline constexpr float kTubeTop = 40.f;

inline constexpr float kBirdRadius = 0.45f;
inline constexpr float kStartSpeed = 5.f;
inline constexpr float kAcceleration = 0.045f;
inline constexpr float kJumpVelocity = 5.5f;
inline constexpr float kLookAhead = 25.f;
// The start segment's root; its end (root + one segment width) is where the counting starts.
inline constexpr float kStartRootX = 2.f;

inline constexpr float kCameraDepth = -15.f;
inline constexpr float kCameraAhead = 3.f;
inline constexpr float kFieldOfView = 65.f;

}  // namespace vollary::zintaro
