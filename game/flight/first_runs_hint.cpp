#include "game/flight/first_runs_hint.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/bird/forward_motion.h"
#include "game/shell/settings_keys.h"

namespace vollary {

std::string FirstRunsHint::hintFor(PlatformKind platform) {
    switch (platform) {
        case PlatformKind::Android:
        case PlatformKind::IOS:
        case PlatformKind::WP8:
        case PlatformKind::WinStoreArm:
        case PlatformKind::BB10:
            return "Tap to flap\nHold the left side to light up";
        default:
            // Three short lines, so the hint stands at a readable size across a narrow window too.
            return "Click or press Space to flap\nHold Shift, the right button\nor the left side to light up";
    }
}

void FirstRunsHint::onStart() {
    if (auto* t = object().getComponent<TextOverlay>()) t->text = hintFor(engine().platform().kind());
}

void FirstRunsHint::onFrame() {
    auto* text = object().getComponent<TextOverlay>();
    if (!text) return;
    const bool nowFlying = bird && bird->velocity > 0.f;
    // A new run (the first, or one after "Try again") shows the hint from its beginning.
    if (nowFlying && !flying) shownFor = 0;
    // Updated after the comparison above, which needs last frame's value to spot a start.
    flying = nowFlying;
    // Read every frame, so a newly stored run count takes effect at once.
    const bool firstRuns = engine().settings().getInt(keys::OverallRuns, 0) < runsToShow;
    if (flying) shownFor += engine().time().deltaTime;
    if (!flying || !firstRuns) alpha = 0;
    else if (shownFor <= showSeconds) alpha = 1;
    else alpha = std::clamp(1.f - (shownFor - showSeconds) / std::max(fadeSeconds, 1e-3f), 0.f, 1.f);
    // With showSeconds 4 and fadeSeconds 1, 4.25 seconds of flight give an alpha of 0.75, and 5 or
    // more give 0. The 1e-3 floor keeps a fadeSeconds of 0 from dividing by zero.
    text->color.a = alpha;
    const bool show = alpha > 0.f;
    if (text->enabled() != show) text->setEnabled(show);
}

}  // namespace vollary
