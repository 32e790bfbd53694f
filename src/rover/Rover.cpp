// The move executor: starting, replacing and ending timed moves and programs.
#include "rover/Rover.h"

#include <algorithm>

namespace rover {
namespace {

// Interface B drops its outputs when it hears nothing for a while; a running move is repeated
// when more than this many seconds have passed since the last keep-alive.
constexpr std::time_t kKeepAliveSeconds = 4;
// After power levels are pushed to Interface B, the thread sleeps this many milliseconds.
constexpr int kPowerPushPauseMs = 32;

bool IsBasicMove(int code) {
    return code >= Forward && code <= Left;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

// The program list is only pointed to and must stay alive while moves run. A null list is allowed,
// since every use checks for it.
void Rover::SetPrograms(const std::vector<UserProgram>* programs,
                        std::function<void(const std::string&)> runUserProgram) {
    programs_ = programs;
    runUserProgram_ = std::move(runUserProgram);
}

void Rover::Changed() {
    if (changed_) changed_();
}

// Records the move and its start time without sending anything to the rover, unlike StartMove.
void Rover::BeginMove(int code) {
    state_.currentMove = code;
    state_.moveStart = clock_.NowSeconds();
}

// The move and its start time are stored before anything is sent, so MoveTick times the move from
// here. A program code with no matching list entry stays current, and ProgramTick then ends it.
// With no interface, nothing is sent but listeners are still told.
void Rover::StartMove(int code) {
    if (earthSite_) return;
    state_.currentMove = code;
    state_.lastStartedMove = code;
    state_.moveStart = clock_.NowSeconds();
    if (code == Stop) {
        StopRover();
    } else if (IsBasicMove(code)) {
        const MoveRecord& record = state_.tables.Local()[code];
        if (state_.interfaceKind == InterfaceKind::InterfaceB && ifb_) {
            ifb_->IfbKeepAlive();
            ifb_->IfbRestart();
            ifb_->IfbSendMove(record);
        } else if (state_.interfaceKind == InterfaceKind::Rcx && rcx_) {
            rcx_->RcxSetMotors(record.ports[0], record.ports[1], record.ports[2]);
        }
    } else if (code >= kFirstProgramCode) {
        const std::size_t position = static_cast<std::size_t>(code - kFirstProgramCode);
        if (programs_ && position < programs_->size() && runUserProgram_)
            runUserProgram_((*programs_)[position].name);
    }
    Changed();
}

void Rover::StopInterfaceB() {
    if (!ifb_) return;
    ifb_->IfbSendStop();
    // The reconnect's result is not looked at: a failed one leaves the port closed and later
    // sends are lost until the next successful connect.
    if (!ifb_->DirectUartMode()) {
        ifb_->IfbDisconnect(state_.serialPort);
        ifb_->IfbConnect(state_.serialPort);
    }
}

void Rover::StopRover() {
    if (earthSite_) return;
    if (state_.interfaceKind == InterfaceKind::InterfaceB)
        StopInterfaceB();
    else if (state_.interfaceKind == InterfaceKind::Rcx && rcx_)
        rcx_->RcxStopAll();
}

void Rover::ApplyPowerLevel(int localMode) {
    MoveTable& table = state_.tables[localMode];
    const int p = std::clamp(state_.PowerLevel(localMode), 1, kMaxPower);
    const bool interfaceB = state_.interfaceKind == InterfaceKind::InterfaceB;
    for (int code = Forward; code <= Left; ++code) {
        SetDefaultPattern(table[code], code, p);
        if (interfaceB)
            for (int port = 2; port < kPortCount; ++port)
                table[code].ports[port] = Sign(table[code].ports[port]) * p;
    }
    // Only localMode 1 is sent to the hardware, and only when the last started move is Idle or a
    // basic move. Idle's record pushes the levels it holds; Stop and programs send nothing.
    if (localMode != 1 || earthSite_) return;
    // A running motor changes speed only: no direction or on-command is sent.
    const int last = state_.lastStartedMove;
    if (last != Idle && !IsBasicMove(last)) return;
    const MoveRecord& record = table[last];
    if (interfaceB && ifb_) {
        ifb_->IfbSendPowerLevels(record);
        clock_.SleepMs(kPowerPushPauseMs);
    } else if (state_.interfaceKind == InterfaceKind::Rcx && rcx_) {
        rcx_->RcxSetPower(record.ports[0], record.ports[1], record.ports[2]);
    }
}

// Any interface kind other than Interface B, including None, goes to the RCX when one is set.
void Rover::EndOfMove() {
    if (state_.interfaceKind == InterfaceKind::InterfaceB)
        StopInterfaceB();
    else if (rcx_)
        rcx_->RcxMotorsOff("012");
}

void Rover::MoveTick() {
    if (earthSite_) return;
    const std::time_t now = clock_.NowSeconds();
    const std::time_t elapsed = now - state_.moveStart;
    const std::time_t sinceKeepAlive = now - lastKeepAlive_;
    const int current = state_.currentMove;
    // A move is never ended or refreshed at the tick that first sees it.
    const bool fresh = current != seenMove_ && current > Idle;
    seenMove_ = current;
    outputs_ = MoveRecord{};
    if (fresh) return;

    const bool interfaceB = state_.interfaceKind == InterfaceKind::InterfaceB;
    if (IsBasicMove(current)) {
        const DriveSettings& d = state_.drive.Local();
        const int duration =
            current == Forward || current == Back ? d.forwardBackDuration : d.leftRightDuration;
        // The comparison is inclusive. Example: a 3-second move started at t = 100 keeps running
        // through t = 103 and ends at the first tick at t = 104 or later. On the RCX nothing is
        // sent while it runs.
        if (duration >= elapsed) {
            if (!interfaceB) return;
            const MoveRecord& record = state_.tables.Local()[current];
            outputs_ = record;
            // The move is resent once more than 4 seconds have passed, so at 5 seconds or later.
            if (sinceKeepAlive > kKeepAliveSeconds && ifb_) {
                ifb_->IfbKeepAlive();
                ifb_->IfbSendMove(record);
                lastKeepAlive_ = now;
            }
        } else {
            EndOfMove();
            state_.currentMove = Idle;
            Changed();
        }
    } else if (current == Stop) {
        // StartMove already stopped the rover. Stop is sent once more here, on the tick after the
        // one that first sees it, and then the move becomes Idle.
        StopRover();
        state_.currentMove = Idle;
        Changed();
    } else if (current >= kFirstProgramCode) {
        ProgramTick(current - kFirstProgramCode, elapsed, sinceKeepAlive, now);
    }
}

void Rover::ProgramTick(int position, std::time_t elapsed, std::time_t sinceKeepAlive,
                        std::time_t now) {
    if (!programs_ || position >= static_cast<int>(programs_->size())) {
        // The list changed under a running program: nothing is left to time.
        EndOfMove();
        state_.currentMove = Idle;
        Changed();
        return;
    }
    const UserProgram& program = (*programs_)[position];
    if (state_.interfaceKind == InterfaceKind::InterfaceB) {
        int expired = 0;
        for (int j = 0; j < kPortCount; ++j) {
            outputs_.ports[j] = program.power[j];
            // A port expires once elapsed passes its duration. Example: durations {2, 5, 0} at
            // elapsed 3 expire ports 0 and 2 while port 1 keeps running.
            if (program.duration[j] < elapsed) {
                // Expired ports are switched off again at every tick.
                if (ifb_) ifb_->IfbPortOff(j);
                outputs_.ports[j] = 0;
                ++expired;
            }
        }
        if (expired == kPortCount) {
            outputs_ = MoveRecord{};
            StopInterfaceB();
            state_.currentMove = Idle;
            Changed();
        } else if (sinceKeepAlive > kKeepAliveSeconds && ifb_) {
            ifb_->IfbKeepAlive();
            ifb_->IfbSendMove(outputs_);
            lastKeepAlive_ = now;
        }
        return;
    }
    std::string digits;
    for (int j = 0; j < 3; ++j)
        if (program.duration[j] < elapsed) digits += static_cast<char>('0' + j);
    if (rcx_) rcx_->RcxMotorsOff(digits);
    if (digits.size() == 3) {
        state_.currentMove = Idle;
        Changed();
    }
}

void Rover::Redefine(int code, const MoveRecord& record) {
    if (!IsBasicMove(code)) return;
    MoveRecord& target = state_.tables.Local()[code];
    // The backup is taken only on the first redefinition, so repeated calls keep the original
    // record for ResetRedefinition.
    if (!redefined_[code]) backup_[code] = target;
    target = record;
    redefined_[code] = true;
}

void Rover::ResetRedefinition(int code) {
    // Does nothing unless the code was redefined; only the local table is restored.
    if (!IsBasicMove(code) || !redefined_[code]) return;
    state_.tables.Local()[code] = backup_[code];
    redefined_[code] = false;
}

void Rover::LoadDriveSettings(const core::ControlSettings& settings) {
    DriveSettings& d = state_.drive.Local();
    d.forwardBackDuration = DurationInRange(settings.distance);
    d.leftRightDuration = DurationInRange(settings.angle);
    const int p = PowerInRange(settings.power);
    // Both tables are rebuilt at the same level, which replaces any redefined records. The
    // durations go to the local drive settings only.
    state_.tables.Local() = BuildMoveTable(p);
    state_.tables.Remote() = BuildMoveTable(p);
}

void Rover::StoreDriveSettings(core::ControlSettings& settings) const {
    const DriveSettings& d = state_.drive.Local();
    settings.distance = d.forwardBackDuration;
    settings.angle = d.leftRightDuration;
    // The stored power is clamped to 1..7, so it always passes PowerInRange when it is loaded
    // again.
    settings.power = std::clamp(state_.PowerLevel(1), 1, kMaxPower);
}

}  // namespace rover
