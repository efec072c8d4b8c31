#pragma once
// The texts and addresses of the about screen and of "Try Zintaro". The start scene fills them
// from one fixed table (game/scenes/about_links); the menu opens nothing else.
#include <string>
#include <string_view>

#include "engine/platform/platform.h"
#include "engine/scene/field.h"

namespace vollary {

struct AboutLink {
    std::string caption;
    std::string address;
};

struct AboutCredits {
    AboutLink studioWeb;      // caption: the web address
    AboutLink studioAccount;  // caption: "@" + the account name
    AboutLink studioMail;     // caption: the e-mail address; address: a mail link
    std::string designer;
    std::string additionalDeveloper;
    AboutLink musicAuthor;
    AboutLink cheepAuthor;
    AboutLink crashAuthor;
    // "Try Zintaro": the sibling game's store pages and the maker's page at its anchor.
    std::string siblingPhoneStorePage;
    std::string siblingWindowsStorePage;
    std::string siblingMakerPage;

    // The page "Try Zintaro" opens on this platform.
    const std::string& siblingPageFor(PlatformKind platform) const;
};

// Only web and mail addresses are ever handed to the system opener.
bool isOpenableAddress(std::string_view address);

template <>
struct FieldTraits<AboutLink> {
    static Json get(const AboutLink& l) { return Json::object({{"caption", l.caption}, {"address", l.address}}); }
};

template <>
struct FieldTraits<AboutCredits> {
    static Json get(const AboutCredits& c) {
        return Json::object({{"studioWeb", FieldTraits<AboutLink>::get(c.studioWeb)},
                             {"studioAccount", FieldTraits<AboutLink>::get(c.studioAccount)},
                             {"studioMail", FieldTraits<AboutLink>::get(c.studioMail)},
                             {"designer", c.designer},
                             {"additionalDeveloper", c.additionalDeveloper},
                             {"musicAuthor", FieldTraits<AboutLink>::get(c.musicAuthor)},
                             {"cheepAuthor", FieldTraits<AboutLink>::get(c.cheepAuthor)},
                             {"crashAuthor", FieldTraits<AboutLink>::get(c.crashAuthor)},
                             {"siblingPhoneStorePage", c.siblingPhoneStorePage},
                             {"siblingWindowsStorePage", c.siblingWindowsStorePage},
                             {"siblingMakerPage", c.siblingMakerPage}});
    }
};

}  // namespace vollary
