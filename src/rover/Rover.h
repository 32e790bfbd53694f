// The rover's move executor: StartMove, the one way every source of commands moves the rover,
// StopRover, ApplyPowerLevel after a power change, and MoveTick, the first step of every main
// tick, which ends timed moves and keeps Interface B alive.
//
// Every operation runs on the main thread. A web worker hands its command over with
// EventLoop::InvokeAndWait, so the state and the serial port need no lock of their own.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/ControlSettings.h"
#include "platform/Clock.h"
#include "rover/DriverOps.h"
#include "rover/RoverState.h"
#include "rover/UserProgram.h"

namespace rover {

class Rover {
public:
    explicit Rover(platform::Clock& clock) : clock_(clock) {}

    // On an Earth site every operation returns at once.
    void SetEarthSite(bool earthSite) { earthSite_ = earthSite; }
    bool EarthSite() const { return earthSite_; }
    void SetInterfaceB(IfbOperations* ifb) { ifb_ = ifb; }
    void SetRcx(RcxOperations* rcx) { rcx_ = rcx; }
    // The program list in use and RunUserProgram (by name), both owned by the user programs.
    void SetPrograms(const std::vector<UserProgram>* programs,
                     std::function<void(const std::string&)> runUserProgram);
    // Called after the state others show has changed (a move started or ended).
    void SetChangedHandler(std::function<void()> fn) { changed_ = std::move(fn); }

    RoverState& State() { return state_; }
    const RoverState& State() const { return state_; }

    void StartMove(int code);
    void StopRover();
    void ApplyPowerLevel(int localMode);
    void MoveTick();

    // Sets the current move and its start time without sending anything (programs start so).
    void BeginMove(int code);
    // The powers of the running move at the last tick (zeros when none): the sensor sampling
    // re-sends them to a box that has gone silent.
    const MoveRecord& Outputs() const { return outputs_; }

    // Move-button redefinition on Interface B (code Forward..Left).
    void Redefine(int code, const MoveRecord& record);
    void ResetRedefinition(int code);
    bool IsRedefined(int code) const { return redefined_[code]; }

    // Distance, Angle and Power of the local set from and to the application's settings.
    void LoadDriveSettings(const core::ControlSettings& settings);
    void StoreDriveSettings(core::ControlSettings& settings) const;

private:
    void EndOfMove();
    void StopInterfaceB();
    void ProgramTick(int position, std::time_t elapsed, std::time_t sinceKeepAlive,
                     std::time_t now);
    void Changed();

    platform::Clock& clock_;
    bool earthSite_ = false;
    IfbOperations* ifb_ = nullptr;
    RcxOperations* rcx_ = nullptr;
    const std::vector<UserProgram>* programs_ = nullptr;
    std::function<void(const std::string&)> runUserProgram_;
    std::function<void()> changed_;
    RoverState state_;
    int seenMove_ = Idle;
    std::time_t lastKeepAlive_ = 0;
    MoveRecord outputs_;
    std::array<MoveRecord, 5> backup_{};
    std::array<bool, 5> redefined_{};
};

}  // namespace rover
