// COM port numbers to device files.
#include "rover/SerialDevices.h"

#include "core/ControlSettings.h"

namespace rover {

std::string SerialDevices::DeviceFor(int port) const {
    // A port set for this run wins over the profile; otherwise COM n defaults to /dev/ttyS(n-1),
    // so COM 2 gives /dev/ttyS1 unless SerialDevice2 is set.
    if (auto it = overrides_.find(port); it != overrides_.end()) return it->second;
    const std::string fallback = "/dev/ttyS" + std::to_string(port - 1);
    return profile_.GetString(core::kSandpiperSection, "SerialDevice" + std::to_string(port),
                              fallback);
}

}  // namespace rover
