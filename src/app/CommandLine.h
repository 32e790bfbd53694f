// The program's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
    std::string profilePath;  // --profile FILE
    bool headless = false;    // --headless, or no display
    bool show = false;        // --show: show the control window at start
    std::string addUser;      // --add-user NAME LEVEL: add a web user and end
    int addUserLevel = 3;
    std::string error;  // set when the arguments cannot be used
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
// $XDG_DATA_HOME/sandpiper/sandpiper.ini, or ~/.local/share/sandpiper/sandpiper.ini.
std::string DefaultProfilePath();
extern const char kUsage[];

}  // namespace app
