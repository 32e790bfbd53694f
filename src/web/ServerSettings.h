// The web server's settings from the profile's SERVER and STRFILTER sections, with their ranges,
// and the file-path settings that name the site folder and the page and log files.
#pragma once

#include <array>
#include <string>

#include "core/Profile.h"

namespace web {

inline constexpr char kServerSection[] = "SERVER";
inline constexpr char kFilterSection[] = "STRFILTER";

struct ServerSettings {
    int portNumber = 80;
    int frameDelayInSec = 0;
    int defaultUserAuthorizationLevel = 3;
    int powerOperatorOpTimeInSec = 120;
    int operatorOpTimeInSec = 60;
    int pageRefreshRateInSec = 20;
    int maxParallelUsers = 10;
    int maxParallelDrivers = 1;
    int poweroperatorToFreeze = 0;
    int viewerOptions = 2;
    int allowScreenNameLogin = 1;
    int allowConnection = 1;
    int checkUserMsg = 1;
    int checkScreenName = 1;
};

ServerSettings ReadServerSettings(const core::Profile& profile);

// The twenty files loaded at start, in load order, and the two that are not.
enum class PageFile {
    FileNotAvailable,
    AuthenticationFailed,
    AuthenticationFailedBadWord,
    MessageFailedBadWord,
    WarningMessage,
    MessageFile,
    LogFile,
    SecurityLogFile,
    Frame0,
    Frame2,
    Frame21,
    Frame22,
    Frame22Log,
    Frame3,
    Frame3RefrMsg,
    Frame3Refr,
    Login,
    LoginNoScreenName,
    LoginQueue,
    LoginUsername,
    Count
};
inline constexpr int kPageFileCount = static_cast<int>(PageFile::Count);

inline constexpr int kMessageFileCapacity = 10000;
inline constexpr int kLogFileCapacity = 65535;
inline constexpr int kSecurityLogCapacity = 1048575;

// The fixed capacity of the three logs; 0 for the other page files, which are held whole.
constexpr int LogCapacity(PageFile f) {
    switch (f) {
        case PageFile::MessageFile:
            return kMessageFileCapacity;
        case PageFile::LogFile:
            return kLogFileCapacity;
        case PageFile::SecurityLogFile:
            return kSecurityLogCapacity;
        default:
            return 0;
    }
}

struct ServerPaths {
    std::string rootDir;
    std::string sendDir;
    std::string helpFile;
    std::array<std::string, kPageFileCount> files;

    const std::string& Of(PageFile f) const { return files[static_cast<int>(f)]; }
};

// Defaults are formed from RootDir: the site in RootDir/SIRWDOCS, frames and logs in RootDir/TEMP.
ServerPaths ReadServerPaths(const core::Profile& profile, const std::string& rootDir);

}  // namespace web
