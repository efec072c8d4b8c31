#include "game/start_menu/about_credits.h"

namespace vollary {

const std::string& AboutCredits::siblingPageFor(PlatformKind platform) const {
    switch (platform) {
        case PlatformKind::WP8:
        case PlatformKind::WinStoreArm:
            return siblingPhoneStorePage;
        case PlatformKind::WinStoreX86:
        case PlatformKind::WinStoreX64:
            return siblingWindowsStorePage;
        default:
            return siblingMakerPage;
    }
}

bool isOpenableAddress(std::string_view address) {
    for (std::string_view scheme : {"https://", "http://", "mailto:"})
        if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme) return true;
    return false;
}

}  // namespace vollary
