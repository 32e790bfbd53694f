// RCX driver logic over the RCX control.
#include "rover/RcxDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/Paths.h"

namespace rover {
namespace {

// Guarded operations wait 100 ms after a failed call before trying the brick again; the poll waits
// 2000 ms.
constexpr int kGuardRetryMs = 100;
constexpr int kPollRetryMs = 2000;
constexpr int kPowerSource = 2;  // a constant power level
constexpr int kSensorValue = 9;  // the source of a sensor's value
constexpr int kLightType = 3, kLightMode = 4, kTouchType = 1, kTouchMode = 1;

// Motors 0..2 go to the control as the digits '0'..'2', which MotorMask turns into bits.
std::string Digit(int motor) {
    return std::string(1, static_cast<char>('0' + motor));
}

}  // namespace

std::optional<std::string> CheckRcxProgramOnTime(const std::string& field, int current,
                                                 int& seconds) {
    int value = -1;
    char rest = 0;
    // A leading number is read as the setting; "15 seconds" reads as 15.
    const bool read = std::sscanf(field.c_str(), "%d%c", &value, &rest) >= 1;
    if (read && value >= kMinRcxOnTime && value <= kMaxRcxOnTime) {
        seconds = value;
        return std::nullopt;
    }
    char text[256];
    std::snprintf(text, sizeof text, kInvalidRcxOnTime, read ? value : -1, kMinRcxOnTime,
                  kMaxRcxOnTime, current);
    seconds = current;
    return std::string(text);
}

std::string RcxProgramOnTimeText(int seconds) {
    return std::to_string(seconds) + " seconds";
}

RcxDriver::RcxDriver(SpiritControl& control, RoverState& state, platform::Clock& clock)
    : control_(control), state_(state), clock_(clock) {
    control_.SetEventHandler([this](int code, int number) { OnControlEvent(code, number); });
}

// Example: a failure at 1000 ms with lastCall_ false refuses a guarded call at 1050 and allows one
// at 1101, because the window is strictly exceeded.
bool RcxDriver::CallAllowed(int windowMs) const {
    return lastCall_ || clock_.NowMs() - failureMs_ > windowMs;
}

void RcxDriver::RecordFailure() {
    failureMs_ = clock_.NowMs();
}

// The result of OpenPort is not looked at. The port counts as open only once the brick answers, so
// a silent brick makes the next call try to open it again.
bool RcxDriver::OpenAndAsk() {
    if (!portOpen_) control_.OpenPort();
    if (!control_.BrickAnswers()) return false;
    portOpen_ = true;
    return true;
}

// A guarded call clears lastCall_ before it tries, so a failed try leaves it false and makes later
// guarded calls wait out the window. Unguarded calls never touch the failure time.
bool RcxDriver::Begin(RcxState needed, bool guarded) {
    if (earthSite_ || rcxState_ != needed) return false;
    if (guarded) {
        if (!CallAllowed(kGuardRetryMs)) return false;
        lastCall_ = false;
    }
    if (!OpenAndAsk()) {
        if (guarded) RecordFailure();
        return false;
    }
    if (guarded) lastCall_ = true;
    return true;
}

// Each power is clamped to -7..7. Its size is sent as a constant power and its sign chooses the
// direction. Example: (5, -3, 0) sets motor 0 forward at 5 and motor 1 reverse at 3, then switches
// on "01". Motor 2 gets power 0 but is not switched off here.
void RcxDriver::RcxSetMotors(int a, int b, int c) {
    if (!Begin(RcxState::Ready, true)) return;
    std::string on;
    const int powers[3] = {a, b, c};
    for (int m = 0; m < 3; ++m) {
        const int p = std::clamp(powers[m], -kMaxPower, kMaxPower);
        control_.SetMotorPower(Digit(m), kPowerSource, std::abs(p));
        if (p < 0) control_.MotorsReverse(Digit(m));
        if (p > 0) control_.MotorsForward(Digit(m));
        if (p != 0) on += Digit(m);
    }
    control_.MotorsOn(on);
}

// Only the levels change, with no direction or on command. This lets a running motor change speed
// without restarting.
void RcxDriver::RcxSetPower(int a, int b, int c) {
    if (!Begin(RcxState::Ready, false)) return;
    const int powers[3] = {a, b, c};
    for (int m = 0; m < 3; ++m)
        control_.SetMotorPower(Digit(m), kPowerSource,
                               std::abs(std::clamp(powers[m], -kMaxPower, kMaxPower)));
}

void RcxDriver::RcxMotorsOff(const std::string& digits) {
    if (!Begin(RcxState::Ready, true)) return;
    control_.MotorsOff(digits);
}

void RcxDriver::RcxStopAll() {
    if (!Begin(RcxState::Ready, true)) return;
    control_.StopAllTasks();
    control_.MotorsOff("012");
}

void RcxDriver::RcxRunSlot(int slot) {
    if (!Begin(RcxState::Ready, true)) return;
    // The program slot is selected before task 0 is started, so the task runs from that slot.
    control_.SelectProgram(slot);
    control_.StartTask(0);
}

void RcxDriver::RcxConfigureSensors() {
    if (!Begin(RcxState::Ready, false)) return;
    // The inputs are numbered 1..3 here and 0..2 on the control. An input outside 1..3 is skipped,
    // and sensors still count as configured.
    if (lightInput_ >= 1 && lightInput_ <= 3) {
        control_.SetSensorType(lightInput_ - 1, kLightType);
        control_.SetSensorMode(lightInput_ - 1, kLightMode, 0);
    }
    if (touchInput_ >= 1 && touchInput_ <= 3) {
        control_.SetSensorType(touchInput_ - 1, kTouchType);
        control_.SetSensorMode(touchInput_ - 1, kTouchMode, 0);
    }
    sensorsConfigured_ = true;
}

void RcxDriver::RcxCheckControl() {
    if (earthSite_ || rcxState_ != RcxState::CheckControl) return;
    if (!CallAllowed(kGuardRetryMs)) return;
    lastCall_ = false;
    // The state leaves CheckControl only on the expected answer. The failure time is recorded
    // either way, so a guarded call that follows must wait 100 ms unless a later call succeeds.
    if (control_.Identify(kRcxQuestion) == kRcxAnswer) rcxState_ = RcxState::Ready;
    // The poll that called this sets the last-call flag again when the brick answers.
    RecordFailure();
}

void RcxDriver::RcxDownloadFirmware() {
    if (earthSite_ || rcxState_ != RcxState::NeedsFirmware) return;
    if (!CallAllowed(kGuardRetryMs)) return;
    // The notice is shown on every allowed try, before the brick is even asked.
    alerts_.Show(kRcxNeedsFirmware, platform::Buttons::Ok, platform::Icon::Information);
    lastCall_ = false;
    if (!OpenAndAsk()) {
        RecordFailure();
        return;
    }
    lastCall_ = true;
    // firmwareAttempts_ picks the file: 0 for the first, 1 for the second. A failed start tries
    // the next file only on a later call. After both fail, OK resets to the first file. Cancel
    // leaves the count at 2, so later calls skip the download and show the error again.
    if (firmwareAttempts_ < 2) {
        const std::string path = core::JoinPath(core::JoinPath(installDir_, "system"),
                                                kFirmwareFiles[firmwareAttempts_]);
        if (control_.StartFirmwareDownload(path))
            rcxState_ = RcxState::Downloading;
        else
            ++firmwareAttempts_;
    }
    if (firmwareAttempts_ >= 2 && alerts_.Show(kRcxDownloadFailed, platform::Buttons::OkCancel,
                                               platform::Icon::Error) == platform::Answer::Ok)
        firmwareAttempts_ = 0;
}

void RcxDriver::RcxPoll() {
    // The poll does nothing while a download runs; the download-end event moves the state on.
    if (earthSite_ || rcxState_ == RcxState::Downloading) return;
    if (!CallAllowed(kPollRetryMs)) return;
    lastCall_ = false;
    if (rcxState_ == RcxState::CheckControl) RcxCheckControl();
    if (OpenAndAsk()) {
        lastCall_ = true;
        if (state_.rcxLinkStatus == RcxLinkStatus::Lost) {
            // RcxMotorsOff is guarded and needs the Ready state, so in other states the motors are
            // not switched off here.
            RcxMotorsOff("012");
            if (linkRestored_) linkRestored_();
        }
        state_.rcxLinkStatus = RcxLinkStatus::Ok;
        const std::string version = control_.BrickVersion();
        // A version ending in "00.00" means the brick has no firmware. Clearing firstReady_ makes
        // the power-off delay get sent again once the brick is Ready after the download.
        if (version.size() >= 5 && version.compare(version.size() - 5, 5, "00.00") == 0) {
            rcxState_ = RcxState::NeedsFirmware;
            firstReady_ = false;
            RcxDownloadFirmware();
        }
        if (rcxState_ == RcxState::Ready) {
            if (!firstReady_) {
                firstReady_ = true;
                control_.SetPowerDownMinutes(15);
            }
            // Unequal counts since the last call mean a packet was lost. Equal non-zero counts
            // raise the link to 5 attempts with a reply time-out of 10 tenths. Zero traffic
            // changes nothing.
            const auto [sent, answered] = control_.LinkCounts();
            if (sent != answered)
                state_.rcxLinkStatus = RcxLinkStatus::Mismatch;
            else if (sent > 0)
                control_.SetLinkRetries(5, 10);
            SensorReadings& s = state_.sensors.Local();
            if (s.sensorsOn) {
                // On the first poll with sensors on they are configured; readings start on the
                // next poll.
                if (sensorsConfigured_) {
                    if (lightInput_ >= 1 && lightInput_ <= 3)
                        s.light = control_.ReadSource(kSensorValue, lightInput_ - 1);
                    if (touchInput_ >= 1 && touchInput_ <= 3)
                        s.touch = control_.ReadSource(kSensorValue, touchInput_ - 1);
                } else {
                    RcxConfigureSensors();
                }
            }
        }
    } else {
        // One failed poll after Ok or Mismatch gives Missed, and a second gives Lost. Only the
        // return from Lost switches the motors off and calls linkRestored_.
        const RcxLinkStatus s = state_.rcxLinkStatus;
        state_.rcxLinkStatus = s == RcxLinkStatus::Ok || s == RcxLinkStatus::Mismatch
                                   ? RcxLinkStatus::Missed
                                   : RcxLinkStatus::Lost;
    }
    // lastCall_ stays false when the brick did not answer. The next poll then waits 2000 ms, and
    // requests drop to a single attempt until a successful poll raises them again.
    if (!lastCall_) {
        RecordFailure();
        control_.SetLinkRetries(1, 10);
    }
}

void RcxDriver::RcxShutdown() {
    // Nothing is sent unless a poll or operation opened the port. The calls go straight to the
    // control, so they run in any RcxState.
    if (!portOpen_ || earthSite_) return;
    control_.MotorsOff("012");
    control_.Farewell();
    control_.ClosePort();
    portOpen_ = false;
}

void RcxDriver::OnControlEvent(int code, int number) {
    if (number != kDownloadEnded) return;
    // Code 0 means the download succeeded and the control is checked next. Any other code returns
    // to NeedsFirmware so that a later poll tries again.
    rcxState_ = code == 0 ? RcxState::CheckControl : RcxState::NeedsFirmware;
}

}  // namespace rover
