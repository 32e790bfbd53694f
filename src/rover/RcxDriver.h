// The RCX driver: motor, program-slot and sensor operations through the RCX control, guarded
// against an unanswered brick, and the poll every fourth tick that watches the link, reads
// the sensors and downloads firmware into a brick that has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "rover/DriverOps.h"
#include "rover/RoverAlerts.h"
#include "rover/RoverState.h"
#include "rover/SpiritControl.h"

namespace rover {

enum class RcxState : int { NeedsFirmware = 0, Downloading = 1, CheckControl = 2, Ready = 3 };

inline constexpr char kRcxNeedsFirmware[] =
    "An RCX was detected that does not have the command interpreter\nfirmware. The firmware will "
    "be downloaded now. It will take a few\nminutes to complete the download.\nPlease make sure "
    "that the communication is uninterrupted between\nthe RCX and the IR Tower during the "
    "download. It is recommended to\n - set them facing each other,\n - remove all obstacles "
    "between them,\n - and do not move them during the download.";
inline constexpr char kRcxDownloadFailed[] =
    "Could not download firmware file to RCX!\nPlease make sure that\n - RCX is turned on and\n - "
    "RCX and IR Tower can see each other,\nthen click OK to try to download the firmware "
    "again.\nIf the download fails repeatedly, then click Cancel and call Technical Support.";
inline constexpr const char* kFirmwareFiles[] = {"Firm0309.lgo", "Firm0205.lgo"};

inline constexpr char kInvalidRcxOnTime[] =
    "Invalid expected RCX program ontime (%d sec).\nOntime should be between %d seconds and %d "
    "seconds.\nOntime will be reset to %d seconds.";
inline constexpr int kMinRcxOnTime = 1, kMaxRcxOnTime = 300;

// The RCX Support setting's OK: the field's text read as whole seconds. A valid value is
// stored in seconds and nothing is returned; otherwise the message to show (with the value
// read, or -1) while the field gets the current value back.
std::optional<std::string> CheckRcxProgramOnTime(const std::string& field, int current,
                                                 int& seconds);
// The field's text for a value: "%d seconds".
std::string RcxProgramOnTimeText(int seconds);

class RcxDriver final : public RcxOperations {
public:
    RcxDriver(SpiritControl& control, RoverState& state, platform::Clock& clock);

    void SetEarthSite(bool earthSite) { earthSite_ = earthSite; }
    void SetAlerts(RoverAlerts alerts) { alerts_ = std::move(alerts); }
    void SetInstallDir(std::string dir) { installDir_ = std::move(dir); }
    void SetSensorInputs(int light, int touch) { lightInput_ = light, touchInput_ = touch; }
    // Stops what the brick runs when the link comes back after it was lost.
    void SetLinkRestored(std::function<void()> fn) { linkRestored_ = std::move(fn); }

    RcxState State() const { return rcxState_; }
    void SetState(RcxState s) { rcxState_ = s; }
    bool PortOpen() const { return portOpen_; }
    void SetPortOpen(bool open) { portOpen_ = open; }
    int FirmwareAttempts() const { return firmwareAttempts_; }
    void ClearSensorsConfigured() { sensorsConfigured_ = false; }

    void RcxSetMotors(int a, int b, int c) override;
    void RcxSetPower(int a, int b, int c) override;
    void RcxMotorsOff(const std::string& digits) override;
    void RcxStopAll() override;
    void RcxRunSlot(int slot);
    void RcxConfigureSensors();
    void RcxCheckControl();
    void RcxDownloadFirmware();
    void RcxPoll();
    void RcxShutdown();
    // The control's event: number 100 ends a firmware download.
    void OnControlEvent(int code, int number);

private:
    // Steps 1-4 of the common frame; returns true when the operation's own calls may follow.
    bool Begin(RcxState needed, bool guarded);
    // The last call reached the brick, or the retry window after its failure has passed.
    bool CallAllowed(int windowMs) const;
    void RecordFailure();
    bool OpenAndAsk();

    SpiritControl& control_;
    RoverState& state_;
    platform::Clock& clock_;
    RoverAlerts alerts_;
    std::function<void()> linkRestored_;
    std::string installDir_;
    bool earthSite_ = false;
    RcxState rcxState_ = RcxState::Ready;
    bool portOpen_ = false;
    bool lastCall_ = true;
    std::int64_t failureMs_ = 0;
    bool firstReady_ = false;
    int firmwareAttempts_ = 0;
    bool sensorsConfigured_ = false;
    int lightInput_ = 0, touchInput_ = 0;
};

}  // namespace rover
