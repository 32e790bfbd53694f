// Deciding at start-up whether this copy is a station or an Earth site, with the profile
// writes that go with the decision.
#pragma once

#include <string>

#include "core/Profile.h"

namespace app {

struct SiteRole {
    bool earthSite = true;
    // A station whose ConnectionStatus is not 0: sent in the link parameters when this station
    // connects to another one.
    bool stationClient = false;
    std::string principalAddress;  // the station an Earth site connects to
};

// The central station an Earth site connects to when the profile names none.
inline constexpr char kDefaultCentralSiteHost[] = "127.0.0.1";

SiteRole DecideSiteRole(core::Profile& profile);

}  // namespace app
