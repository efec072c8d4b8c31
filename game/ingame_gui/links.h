#pragma once
// The pages "Try Zintaro" opens: the sibling game in the two Windows stores and on the maker's web
// page. The start menu's credits carry the same three addresses (game/scenes/about_links.cpp).
#include <string_view>

#include "engine/platform/platform.h"

namespace vollary::links {

inline constexpr std::string_view kZintaroPhoneStorePage = "https://store.quova-studios.example/phone/zintaro";
inline constexpr std::string_view kZintaroWindowsStorePage = "https://store.quova-studios.example/windows/zintaro";
inline constexpr std::string_view kZintaroMakerPage = "https://www.quova-studios.example/#zintaro";

// Windows Phone 8 and ARM Windows Store apps go to the phone store, x86/x64 Windows Store apps to
// the Windows 8 store, everything else to the maker's page.
constexpr std::string_view tryZintaroAddress(PlatformKind platform) {
    switch (platform) {
        case PlatformKind::WP8:
        case PlatformKind::WinStoreArm:
            return kZintaroPhoneStorePage;
        case PlatformKind::WinStoreX86:
        case PlatformKind::WinStoreX64:
            return kZintaroWindowsStorePage;
        default:
            return kZintaroMakerPage;
    }
}

}  // namespace vollary::links
