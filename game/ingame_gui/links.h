#pragma once
// The pages "Try Zintaro" opens: the sibling game in the two Windows stores and on the maker's web
// page. The start menu's credits carry the same three addresses (game/scenes/about_links.cpp).
#include <string_view>

#include "engine/platform/platform.h"
#include "game/shell/sibling_store.h"

namespace vollary::links {

inline constexpr std::string_view kZintaroPhoneStorePage = "https://store.quova-studios.example/phone/zintaro";
inline constexpr std::string_view kZintaroWindowsStorePage = "https://store.quova-studios.example/windows/zintaro";
inline constexpr std::string_view kZintaroMakerPage = "https://www.quova-studios.example/#zintaro";

constexpr std::string_view tryZintaroAddress(PlatformKind platform) {
    constexpr std::string_view pages[] = {kZintaroPhoneStorePage, kZintaroWindowsStorePage, kZintaroMakerPage};
    return pages[static_cast<int>(siblingPageFor(platform))];
}

}  // namespace vollary::links
