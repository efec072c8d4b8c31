#pragma once
// Which page "Try Zintaro" opens on a platform, wherever the button stands (in-game menus, credits).
#include "engine/platform/platform.h"

namespace vollary {

// In this order, so a table of the three pages can be indexed by it.
enum class SiblingPage { PhoneStore = 0, WindowsStore = 1, MakerPage = 2 };

// Windows Phone 8 and ARM Windows Store apps go to the phone store, x86/x64 Windows Store apps to
// the Windows 8 store, everything else to the maker's page.
constexpr SiblingPage siblingPageFor(PlatformKind platform) {
    switch (platform) {
        case PlatformKind::WP8:
        case PlatformKind::WinStoreArm:
            return SiblingPage::PhoneStore;
        case PlatformKind::WinStoreX86:
        case PlatformKind::WinStoreX64:
            return SiblingPage::WindowsStore;
        default:
            return SiblingPage::MakerPage;
    }
}

}  // namespace vollary
