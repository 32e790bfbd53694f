// Command-line parsing.
#include "app/CommandLine.h"

#include <cstdlib>

namespace app {

const char kUsage[] = "usage: sandpiper [--profile FILE] [--headless] [--show]\n";

std::string DefaultProfilePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/sandpiper/sandpiper.ini";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/sandpiper/sandpiper.ini";
}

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
            cl.profilePath = a.substr(10);
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--show") {
            cl.show = true;
        } else {
            cl.error = "unknown argument: " + a;
            return cl;
        }
    }
    if (cl.profilePath.empty()) cl.profilePath = DefaultProfilePath();
    return cl;
}

}  // namespace app
