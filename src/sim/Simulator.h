// The simulated rover world as the profile's [SIMULATOR] section asks for it: the world and
// one device (an Interface B box, or an RCX brick behind a serial IR tower) on a pty that
// stands in for COM <Port> for this run.
#pragma once

#include <memory>
#include <string>

#include "core/Profile.h"
#include "platform/Clock.h"
#include "sim/PtyDevice.h"
#include "sim/SimLog.h"
#include "sim/World.h"

namespace sim {

inline constexpr char kSimulatorSection[] = "SIMULATOR";

struct SimulatorSettings {
    bool enabled = false;
    int interface = 0;  // 0 Interface B box, 1 RCX behind a serial IR tower
    int port = 1;       // COM port 1..4 it answers on
    bool camera = false;
    bool rcxFirmware = true;  // RcxFirmware=0 starts the brick without firmware
};
SimulatorSettings ReadSimulatorSettings(const core::Profile& profile);

class Simulator {
public:
    explicit Simulator(platform::Clock& clock) : world_(clock) {}
    ~Simulator();

    // Starts the device; false (with the reason in error) when no pty could be had.
    bool Start(const SimulatorSettings& settings, const std::string& logPath, std::string& error);
    void Stop();
    // The device file that serves the simulated COM port.
    std::string DevicePath() const { return device_ ? device_->DevicePath() : std::string(); }
    World& GetWorld() { return world_; }

private:
    World world_;
    SimLog log_;
    std::unique_ptr<PtyDevice> device_;
};

}  // namespace sim
