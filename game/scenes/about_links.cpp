#include "game/scenes/about_links.h"

#include "game/ingame_gui/links.h"

namespace vollary {

const AboutCredits& vollaryAboutCredits() {
    static const AboutCredits credits = [] {
        AboutCredits c;
        // The captions are short enough for a phone held upright at the about screen's font size.
        c.studioWeb = {"quova-studios.example", "https://www.quova-studios.example/"};
        c.studioAccount = {"@QuovaStudios", "https://social.quova-studios.example/@QuovaStudios"};
        c.studioMail = {"hi@quova-studios.example", "mailto:hi@quova-studios.example"};
        c.designer = "Tomas Quiroga";
        c.additionalDeveloper = "Lena Ferraz";
        c.musicAuthor = {"Orrin Vale", "https://sounds.quova-studios.example/people/orrin-vale/"};
        c.cheepAuthor = {"Maya Stroud", "https://sounds.quova-studios.example/sounds/small-bird-cheep/"};
        c.crashAuthor = {"Jonah Pike", "https://sounds.quova-studios.example/people/jonah-pike/"};
        // The same pages as the in-game menus' "Try Zintaro".
        c.siblingPhoneStorePage = links::kZintaroPhoneStorePage;
        c.siblingWindowsStorePage = links::kZintaroWindowsStorePage;
        c.siblingMakerPage = links::kZintaroMakerPage;
        return c;
    }();
    return credits;
}

}  // namespace vollary
