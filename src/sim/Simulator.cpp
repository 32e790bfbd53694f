// Starting the simulated world.
#include "sim/Simulator.h"

#include <cerrno>
#include <cstring>

#include "sim/InterfaceBBox.h"
#include "sim/RcxBrick.h"

namespace sim {

// Any Interface value other than 1 selects the Interface B box. A Port outside 1..4 falls back to
// 1, so Port=7 gives port 1. RcxFirmware stays on unless it is set to 0.
SimulatorSettings ReadSimulatorSettings(const core::Profile& p) {
    SimulatorSettings s;
    s.enabled = p.GetInt(kSimulatorSection, "Enabled", 0) == 1;
    s.interface = p.GetInt(kSimulatorSection, "Interface", 0) == 1 ? 1 : 0;
    const int port = p.GetInt(kSimulatorSection, "Port", 1);
    s.port = port >= 1 && port <= 4 ? port : 1;
    s.camera = p.GetInt(kSimulatorSection, "Camera", 0) == 1;
    s.rcxFirmware = p.GetInt(kSimulatorSection, "RcxFirmware", 1) != 0;
    return s;
}

Simulator::~Simulator() {
    Stop();
}

bool Simulator::Start(const SimulatorSettings& settings, const std::string& logPath,
                      std::string& error) {
    // A log that cannot be opened does not stop the start; its lines are then dropped.
    log_.Open(logPath);
    if (settings.interface == 1)
        device_ = std::make_unique<RcxBrick>(world_, log_, settings.rcxFirmware);
    else
        device_ = std::make_unique<InterfaceBBox>(world_, log_);
    // On failure errno becomes the reason, and the device is dropped so that DevicePath then
    // returns an empty string.
    if (!device_->Start(settings.interface == 1 ? "sim-rcx" : "sim-ifb")) {
        error = std::strerror(errno);
        device_.reset();
        return false;
    }
    log_.Line(std::string(settings.interface == 1 ? "rcx" : "ifb") + " on " +
              device_->DevicePath());
    log_.Line(DescribePose(world_));
    return true;
}

void Simulator::Stop() {
    if (device_) device_->StopDevice();
    device_.reset();
}

}  // namespace sim
