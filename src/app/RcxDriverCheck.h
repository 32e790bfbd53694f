// The check before anything else starts: the RCX driver component named in the profile is one
// this program has registered, and the file that implements it exists.
#pragma once

#include <string>

#include "core/Profile.h"

namespace app {

inline constexpr char kRcxNotRegistered[] =
    "Spirit OCX control is not registered!\nReinstall program to register it.\nProgram will "
    "exit now.";
inline constexpr char kRcxFileMissing[] =
    "Spirit OCX control is registered, but the %s file is missing!\nTo fix this problem, either "
    "move back the OCX file or reinstall the program.\nProgram will exit now.";

// The message to show when the check fails, or an empty text.
std::string CheckRcxDriver(const core::Profile& profile);

}  // namespace app
