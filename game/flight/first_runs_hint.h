#pragma once
// A short hint over the first seconds of a player's first few arcade runs: how to flap and how to
// light the scene, worded for the platform's controls. It fades out, and stays away once the
// player has finished `runsToShow` runs.
#include <string>

#include "engine/overlay/overlay.h"
#include "engine/platform/platform.h"
#include "engine/scene/component.h"
#include "game/bird/forward_motion.h"

namespace vollary {

class FirstRunsHint : public Component {
public:
    ForwardMotion* bird = nullptr;  // the run's forward motion: a run flies while its speed is above 0
    int runsToShow = 3;             // runs finished before the hint stops showing
    float showSeconds = 4.f;        // fully in view
    float fadeSeconds = 1.f;        // then fading out

    // The two lines for a platform: touch screens tap and hold, desktops also click and hold keys.
    static std::string hintFor(PlatformKind platform);

    void onStart() override;
    void onFrame() override;

private:
    float shownFor = 0;   // seconds of this run in flight
    bool flying = false;  // the bird flew last frame
    float alpha = 0;      // how much of the hint is seen

public:
    VOLLARY_COMPONENT(FirstRunsHint, bird, runsToShow, showSeconds, fadeSeconds, shownFor, flying, alpha)
};

}  // namespace vollary
