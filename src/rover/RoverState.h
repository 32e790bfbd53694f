// The rover state other subsystems read: interface, current move and its start, the drive
// settings and move tables per localMode, the sensor readings and the RCX link status.
#pragma once

#include <ctime>

#include "core/ModePair.h"
#include "rover/MoveModel.h"

namespace rover {

enum class RcxLinkStatus : int { Ok = 0, Lost = 1, Missed = 2, Mismatch = 3, NoInterface = 4 };

struct SensorReadings {
    int sensorsOn = 0;
    int light = 0;  // 0..14
    int touch = 0;  // 0 released, 1 pressed
};

struct RoverState {
    InterfaceKind interfaceKind = InterfaceKind::None;
    int serialPort = 2;  // COM port 1..4 the drivers use
    int currentMove = Idle;
    int lastStartedMove = Forward;
    std::time_t moveStart = 0;
    core::ModePair<DriveSettings> drive;
    core::ModePair<MoveTable> tables{BuildMoveTable(kMaxPower), BuildMoveTable(kMaxPower)};
    core::ModePair<SensorReadings> sensors;
    RcxLinkStatus rcxLinkStatus = RcxLinkStatus::Lost;

    // The power level of a table is port A of its Forward record.
    int PowerLevel(int localMode) const { return tables[localMode][Forward].ports[0]; }
    void SetPowerLevel(int localMode, int p) { tables[localMode][Forward].ports[0] = p; }
};

}  // namespace rover
