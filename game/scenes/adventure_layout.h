#pragma once
// The adventure scenes' geometry and the fixed parts of their tuning, shared by the scenes, the
// tests and the benchmarks. A level's own numbers (speed, gravity, obstacles) are in its file.
namespace vollary::adventure {

// Every obstacle segment is this wide, centred on its root; its gates stand at the root's x.
inline constexpr float kSegmentWidth = 10.f;
// Segments are stored with their root on the corridor's centre line, so that a segment turned half
// a turn about x stays in the same corridor: floor and ceiling swap places, a gap at +g moves to -g.
inline constexpr float kCorridorCentre = 3.f;
// From the centre line up to the ceiling and down to the floor.
inline constexpr float kHalfHeight = 7.6f;
inline constexpr float kFloorDepth = 2.5f;
inline constexpr float kDepth = 8.f;

inline constexpr float kTubeRadius = 0.9f;
inline constexpr float kTubeLipRadius = 1.05f;

inline constexpr float kBirdRadius = 0.45f;
inline constexpr float kBirdStartY = kCorridorCentre;
inline constexpr float kStartRootX = 0.f;

inline constexpr float kCameraDepth = -15.f;
inline constexpr float kCameraAhead = 3.f;
inline constexpr float kFieldOfView = 65.f;

}  // namespace vollary::adventure
