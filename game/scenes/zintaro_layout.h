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

// Where the bird stands when the scene opens.
inline constexpr float kBirdStartY = 3.f;

// Power-ups: how often a segment's slot holds one, and the light energy it gives.
inline constexpr float kPowerUpProbability = 0.25f;
inline constexpr int kPowerUpEnergy = 100;

// Pitch: degrees per unit of vertical speed, and how fast the tilt follows.
inline constexpr float kRotationMultiplier = 5.f;
inline constexpr float kAngleSmooth = 8.f;

// The light switch: full scenery light, fade speeds up and down, the energy of a run and its drain per second.
inline constexpr float kLightIntensity = 1.1f;
inline constexpr float kLightLerpOn = 4.f;
inline constexpr float kLightLerpOff = 2.f;
inline constexpr float kLightEnergy = 1000.f;
inline constexpr float kEnergyDecreaseFactor = 60.f;

inline constexpr float kCameraDepth = -15.f;
inline constexpr float kCameraAhead = 3.f;
inline constexpr float kFieldOfView = 65.f;
// The camera's light modes: the offset and field of view in the dark, and the smoothing.
inline constexpr float kCameraDarkOffset = 1.f;
inline constexpr float kDarkFieldOfView = 55.f;
inline constexpr float kCameraLerpSmooth = 3.f;

// Seconds an achievement pop-up stays in view.
inline constexpr float kTimeToShowAchievement = 3.f;

}  // namespace vollary::zintaro
