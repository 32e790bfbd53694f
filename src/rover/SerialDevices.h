// Which device file serves COM n: [SANDPIPER] SerialDevice<n>, default /dev/ttyS<n-1>. The
// simulated world points a port at its pseudo-terminal for one run only, never in the profile.
#pragma once

#include <map>
#include <string>

#include "core/Profile.h"

namespace rover {

class SerialDevices {
public:
    explicit SerialDevices(const core::Profile& profile) : profile_(profile) {}
    std::string DeviceFor(int port) const;
    void SetForThisRun(int port, const std::string& device) { overrides_[port] = device; }

private:
    const core::Profile& profile_;
    std::map<int, std::string> overrides_;
};

}  // namespace rover
