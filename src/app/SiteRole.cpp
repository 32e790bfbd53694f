// Site role: a station needs Earth_site = 0 and no PrincipalAddress; anything else is an
// Earth site, whose settings are completed so that the next start reads the same role.
#include "app/SiteRole.h"

#include "core/ControlSettings.h"

namespace app {

SiteRole DecideSiteRole(core::Profile& profile) {
    using namespace core;
    SiteRole role;
    role.principalAddress = profile.GetString(kAddressSection, "PrincipalAddress");
    const int connectionStatus = profile.GetInt(kSandpiperSection, "ConnectionStatus", 0);
    const int earthSiteKey = profile.GetInt(kSandpiperSection, "Earth_site", 1);

    if (role.principalAddress.empty() && earthSiteKey == 0) {
        role.earthSite = false;
        role.stationClient = connectionStatus != 0;
        return role;
    }
    role.earthSite = true;
    const bool fillAddress = role.principalAddress.empty();
    if (fillAddress) {
        // CentralSiteHost is a setting of the installation (link client); its absence means
        // the built-in default.
        std::string central = profile.GetString(kAddressSection, "CentralSiteHost");
        role.principalAddress = central.empty() ? kDefaultCentralSiteHost : central;
    }
    profile.Edit([&](ProfileEdit& e) {
        if (fillAddress) e.WriteString(kAddressSection, "PrincipalAddress", role.principalAddress);
        if (connectionStatus == 0) e.WriteInt(kSandpiperSection, "ConnectionStatus", 1);
        if (earthSiteKey == 0) e.RemoveKey(kSandpiperSection, "Earth_site");
        return true;
    });
    return role;
}

}  // namespace app
