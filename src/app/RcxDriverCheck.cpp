// RCX driver registration check. The driver that speaks the IR tower protocol is built into
// this program, so its implementing file is the program itself.
#include "app/RcxDriverCheck.h"

#include <unistd.h>

#include <climits>

#include "core/ControlSettings.h"
#include "core/Paths.h"
#include "core/Text.h"

namespace app {
namespace {

std::string OwnExecutable() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return buf;
}

}  // namespace

std::string CheckRcxDriver(const core::Profile& profile) {
    const std::string name = profile.GetString(core::kSandpiperSection, "RcxDriver", "irtower");
    if (name != "irtower") return kRcxNotRegistered;
    const std::string file = OwnExecutable();
    if (file.empty() || !core::IsRegularFile(file))
        return core::FormatText(kRcxFileMissing, file.empty() ? "/proc/self/exe" : file);
    return {};
}

}  // namespace app
