// Motors and pose log of a simulated LEGO interface.
#include "sim/LegoInterface.h"

namespace sim {
namespace {
constexpr auto kPoseLogPeriod = std::chrono::milliseconds(500);
}

void LegoInterface::DriveMotors(int a, int b) {
    // The powers are read back after being set, so a call that leaves both motors as they were
    // adds nothing to the log.
    const int before0 = world_.Motor(0), before1 = world_.Motor(1);
    world_.SetMotor(0, a);
    world_.SetMotor(1, b);
    if (world_.Motor(0) != before0 || world_.Motor(1) != before1) log_.Line(DescribePose(world_));
}

void LegoInterface::LogPoseWhileMoving() {
    const auto now = std::chrono::steady_clock::now();
    // nextPoseLog_ starts at the clock's epoch, so the first call with a motor running logs at
    // once; with both motors stopped nothing is logged here.
    if (now >= nextPoseLog_ && (world_.Motor(0) || world_.Motor(1))) {
        log_.Line(DescribePose(world_));
        nextPoseLog_ = now + kPoseLogPeriod;
    }
}

}  // namespace sim
