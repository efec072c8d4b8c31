/*
 * Picks the sibling page for a platform and filters addresses by scheme.
 */
#include "game/start_menu/about_credits.h"

#include "game/shell/sibling_store.h"

namespace vollary {

const std::string& AboutCredits::siblingPageFor(PlatformKind platform) const {
    // Must keep the order of SiblingPage, whose value is the index.
    const std::string* pages[] = {&siblingPhoneStorePage, &siblingWindowsStorePage, &siblingMakerPage};
    return *pages[static_cast<int>(vollary::siblingPageFor(platform))];
}

bool isOpenableAddress(std::string_view address) {
    // Case matters, and a bare scheme is refused.
    for (std::string_view scheme : {"https://", "http://", "mailto:"})
        if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme) return true;
    return false;
}

}  // namespace vollary
