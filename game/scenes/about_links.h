#pragma once
// Vollary's credits and the addresses the menus may open: the about screen's links and the
// sibling game's pages behind "Try Zintaro". Kept in one place so nothing else opens addresses.
#include "game/start_menu/about_credits.h"

namespace vollary {

const AboutCredits& vollaryAboutCredits();

}  // namespace vollary
