// Finding the rover's LEGO interface once at start-up: the interface saved last time first,
// COM1..COM4 with the configured port first, the operator asked when nothing answers, and
// Interface B's switch to DirectUartMode when the system driver cannot reach the box.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "core/Profile.h"
#include "platform/SerialPort.h"
#include "rover/IfbDriver.h"
#include "rover/RcxDriver.h"
#include "rover/RoverAlerts.h"
#include "rover/RoverState.h"
#include "rover/SerialDevices.h"
#include "rover/SpiritControl.h"

namespace rover {

inline constexpr char kNoInterfaceFound[] =
    "Could not find LEGO interface!\nIf you have one, then please check\n - connection to serial "
    "port\n - power supply\nthen restart the program.";
inline constexpr char kChooseInterfaceCaption[] = "Could Not Find Lego Interface";
inline constexpr char kChooseInterfaceText[] =
    "Could not find LEGO interface!\nIf you have an RCX or a serial Interface Box\nconnected to "
    "a serial port on your computer, \nthen click on the appropriate button.\nOtherwise click "
    "'No Interface'";
inline constexpr char kSerialConflict[] =
    "We have detected a potential serial port conflict.\nWould you like to attemp a low level "
    "search for the hardware?\n\nIf your machine does not respond for a long time, then reboot "
    "it\nand restart the program. If problem persist, then read the\n\"Installing the Hardware "
    "and Setting COM Ports\" section\nin your installation manual.";
inline constexpr char kWrongPort[] = "Wrong port: %d";
inline constexpr char kBoxNotInitialized[] = "LEGO serial interface box not initialized";
inline constexpr char kTowerWithoutRcx[] =
    "A working IR tower was detected on COM%d port,\nbut it cannot communicate with RCX!\nIf you "
    "have an RCX, then check\n - whether it is turned on and\n - RCX batteries!";

// The three buttons of the interface question.
enum class InterfaceChoice { InterfaceBox = 1, NoInterface = 2, Rcx = 3 };

// The saved detection settings with their ranges.
struct DetectionSettings {
    int serialPort = 2;        // Serial_port, 1..4
    int legoInterface = 0;     // LegoInterface, -1..1
    int serialPortAccess = 0;  // SerialPortAccess, 0..1
    int serialPortAccessQuery = 1;
    int rcxProgramOnTime = 15;  // rcxProgramOnTime_s, 1..300
};
DetectionSettings ReadDetectionSettings(const core::Profile& profile);

class InterfaceDetection {
public:
    struct Parts {
        core::Profile& profile;
        platform::SerialPorts& ports;
        const SerialDevices& devices;
        IfbDriver& ifb;
        SpiritControl& control;
        RcxDriver& rcx;
        RoverState& state;
        RoverAlerts alerts;
    };
    explicit InterfaceDetection(Parts parts);

    // The interface question; by default a Yes/No/Cancel box (Yes: Interface Box, No: RCX,
    // Cancel: No Interface), so that without a person the answer is "No Interface".
    void SetAlerts(RoverAlerts alerts) { p_.alerts = std::move(alerts); }
    void SetChooser(std::function<InterfaceChoice()> chooser) { choose_ = std::move(chooser); }

    void DetectInterface(bool earthSite);
    std::array<bool, 4> ProbeSerialPorts();
    int IfbSearch(const std::array<bool, 4>& available);
    int RcxSearch(const std::array<bool, 4>& available);
    std::vector<int> SearchOrder() const;
    const DetectionSettings& Settings() const { return settings_; }

private:
    bool TryIfbPorts(const std::array<bool, 4>& available);
    InterfaceChoice AskInterface();

    Parts p_;
    std::function<InterfaceChoice()> choose_;
    DetectionSettings settings_;
    bool earthSite_ = false;
    int lastConnect_ = 0;
    bool reportMissing_ = true;
};

}  // namespace rover
