// What the simulated Interface B box and RCX brick have in common: a device on a pty that
// drives the world's two wheel motors and writes where the rover goes to the simulator's log.
#pragma once

#include <chrono>

#include "sim/PtyDevice.h"
#include "sim/SimLog.h"
#include "sim/World.h"

namespace sim {

class LegoInterface : public PtyDevice {
protected:
    LegoInterface(World& world, SimLog& log) : world_(world), log_(log) {}

    // Sets the powers of motors A and B; a change logs the pose the new motion starts from.
    void DriveMotors(int a, int b);
    // While a motor runs, the pose goes to the log twice a second. Called between reads.
    void LogPoseWhileMoving();

    World& world_;
    SimLog& log_;

private:
    std::chrono::steady_clock::time_point nextPoseLog_{};
};

}  // namespace sim
