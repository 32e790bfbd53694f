// Command-line parsing.
#include "app/CommandLine.h"

#include <cstdlib>

namespace app {

const char kUsage[] =
    "usage: sandpiper [--profile FILE] [--headless] [--show]\n"
    "       sandpiper [--profile FILE] --add-user NAME LEVEL   (password on standard input)\n";

// XDG_DATA_HOME is used when it is set and non-empty. Otherwise HOME is used; when HOME is also
// unset or empty, the path becomes ./.local/share/sandpiper/sandpiper.ini.
std::string DefaultProfilePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/sandpiper/sandpiper.ini";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/sandpiper/sandpiper.ini";
}

// Parsing stops at the first error and returns the result with error set and no default profile
// path. When --profile is given more than once, the last one wins.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--profile") {
            if (i + 1 >= args.size()) {
                cl.error = "--profile needs a file name";
                return cl;
            }
            cl.profilePath = args[++i];
        } else if (a.rfind("--profile=", 0) == 0) {
            // substr(10) skips the ten characters of "--profile=". An empty value is later
            // replaced by the default path.
            cl.profilePath = a.substr(10);
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--show") {
            cl.show = true;
        } else if (a == "--add-user") {
            if (i + 2 >= args.size()) {
                cl.error = "--add-user needs a user name and a level";
                return cl;
            }
            cl.addUser = args[++i];
            const std::string& level = args[++i];
            // Only a single digit from 0 to 3 is accepted: "2" gives level 2, while "10" or "x" is
            // an error.
            if (level.size() != 1 || level[0] < '0' || level[0] > '3') {
                cl.error = "the user level must be 0..3";
                return cl;
            }
            cl.addUserLevel = level[0] - '0';
        } else {
            cl.error = "unknown argument: " + a;
            return cl;
        }
    }
    if (cl.profilePath.empty()) cl.profilePath = DefaultProfilePath();
    return cl;
}

}  // namespace app
