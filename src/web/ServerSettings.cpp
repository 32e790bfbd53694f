// Reading the web server's settings.
#include "web/ServerSettings.h"

#include "core/Paths.h"

namespace web {
namespace {

// An out-of-range value falls back to the default and is not clamped: MaxParallelUsers = 200 gives
// 10, not 100.
int Ranged(const core::Profile& p, const char* section, const char* key, int def, int lo, int hi) {
    int v = p.GetInt(section, key, def);
    return v < lo || v > hi ? def : v;
}

// Holds one profile key per page file with its default folder and file name. The folder SIRWDOCS
// is replaced by the site folder when the paths are read.
struct FileSetting {
    const char* key;
    const char* folder;
    const char* name;
};

// Same order as PageFile.
constexpr FileSetting kFileSettings[kPageFileCount] = {
    {"FileNotAvailable", "SIRWDOCS", "NOFILE.HTM"},
    {"AuthenticationFailed", "SIRWDOCS", "AUTHFL.HTM"},
    {"AuthenticationFailedBadWord", "SIRWDOCS", "AUTHFLBW.HTM"},
    {"MessageFailedBadWord", "SIRWDOCS", "MSGFLBW.HTM"},
    {"WarningMessage", "SIRWDOCS", "WARNING.HTM"},
    {"MESSAGEFILE", "TEMP", "MESSAGE.TXT"},
    {"LOGFILE", "TEMP", "LOG.TXT"},
    {"SECURITYLOGFILE", "TEMP", "SECURITYLOG.TXT"},
    {"FRAME0FIL", "TEMP", "FRAME0.HTM"},
    {"FRAME2FIL", "TEMP", "FRAME2.HTM"},
    {"FRAME21FIL", "TEMP", "FRAME21.HTM"},
    {"FRAME22FIL", "TEMP", "FRAME22.HTM"},
    {"FRAME22LOGFIL", "TEMP", "FRAME22LOG.HTM"},
    {"FRAME3FIL", "TEMP", "FRAME3.HTM"},
    {"FRAME3REFRMSGFIL", "TEMP", "FRAME3REFRMSG.HTM"},
    {"FRAME3REFRFIL", "TEMP", "FRAME3REFR.HTM"},
    {"LOGIN", "SIRWDOCS", "LOGIN.HTM"},
    {"LOGINNOSCRNAME", "SIRWDOCS", "LOGINNOSCRNAME.HTM"},
    {"LOGINQUEUE", "SIRWDOCS", "LOGINQUEUE.HTM"},
    {"loginUsername", "SIRWDOCS", "LOGINUSERNAME.HTM"},
};

}  // namespace

ServerSettings ReadServerSettings(const core::Profile& p) {
    ServerSettings s;
    const char* S = kServerSection;
    // PortNumber and FrameDelayInSec are taken as they are, with no range check.
    s.portNumber = p.GetInt(S, "PortNumber", 80);
    s.frameDelayInSec = p.GetInt(S, "FrameDelayInSec", 0);
    s.defaultUserAuthorizationLevel = Ranged(p, S, "DefaultUserAuthorizationLevel", 3, 2, 3);
    s.powerOperatorOpTimeInSec = Ranged(p, S, "PowerOperatorOpTimeInSec", 120, 10, 3600);
    s.operatorOpTimeInSec = Ranged(p, S, "OperatorOpTimeInSec", 60, 10, 600);
    s.pageRefreshRateInSec = Ranged(p, S, "PageRefreshRateInSec", 20, 0, 600);
    s.maxParallelUsers = Ranged(p, S, "MaxParallelUsers", 10, 1, 100);
    s.maxParallelDrivers = Ranged(p, S, "MaxParallelDrivers", 1, 1, 100);
    s.poweroperatorToFreeze = Ranged(p, S, "PoweroperatorToFreeze", 0, 0, 1);
    s.viewerOptions = Ranged(p, S, "ViewerOptions", 2, 1, 2);
    s.allowScreenNameLogin = Ranged(p, S, "AllowScreenNameLogin", 1, 0, 1);
    // AllowConnection is read from the SANDPIPER section rather than SERVER, and it has no range
    // check either.
    s.allowConnection = p.GetInt("SANDPIPER", "AllowConnection", 1);
    s.checkUserMsg = Ranged(p, kFilterSection, "CheckUserMsg", 1, 0, 1);
    s.checkScreenName = Ranged(p, kFilterSection, "CheckScreenName", 1, 0, 1);
    return s;
}

ServerPaths ReadServerPaths(const core::Profile& p, const std::string& rootDir) {
    ServerPaths paths;
    paths.rootDir = rootDir;
    auto setting = [&](const char* key, const std::string& def) {
        // An empty or missing setting gives the default, and a value that is set is passed through
        // core::NativePath.
        std::string v = p.GetString(kServerSection, key, "");
        return v.empty() ? def : core::NativePath(v);
    };
    paths.sendDir = setting("SendDir", core::JoinPath(rootDir, "SIRWDOCS"));
    // SendDir is read first because the HELPFILE default lies inside it.
    paths.helpFile = setting("HELPFILE", core::JoinPath(paths.sendDir, "HELP.HTM"));
    for (int i = 0; i < kPageFileCount; ++i) {
        const FileSetting& f = kFileSettings[i];
        std::string folder =
            std::string(f.folder) == "SIRWDOCS" ? paths.sendDir : core::JoinPath(rootDir, f.folder);
        // Entry i of kFileSettings fills files[i], so the table order must match the order of
        // PageFile.
        paths.files[i] = setting(f.key, core::JoinPath(folder, f.name));
    }
    return paths;
}

}  // namespace web
