// Interface detection and the serial port search.
#include "rover/InterfaceDetection.h"

#include <cstdio>

#include "core/ControlSettings.h"

namespace rover {
namespace {

// Out-of-range values fall back, e.g. Serial_port 7 becomes 2.
int InRangeOr(int v, int low, int high, int fallback) {
    return v >= low && v <= high ? v : fallback;
}

// The result is cut at 511 characters.
std::string WithNumber(const char* pattern, int n) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

}  // namespace

// Every key is read from kSandpiperSection, and a value outside its range takes the fallback, not
// the default.
DetectionSettings ReadDetectionSettings(const core::Profile& profile) {
    const auto get = [&profile](const char* key, int def) {
        return profile.GetInt(core::kSandpiperSection, key, def);
    };
    DetectionSettings s;
    s.serialPort = InRangeOr(get("Serial_port", 2), 1, 4, 2);
    s.legoInterface = InRangeOr(get("LegoInterface", 0), -1, 1, -1);
    s.serialPortAccess = InRangeOr(get("SerialPortAccess", 0), 0, 1, 0);
    s.serialPortAccessQuery = InRangeOr(get("SerialPortAccessQuery", 1), 0, 1, 1);
    s.rcxProgramOnTime = InRangeOr(get("rcxProgramOnTime_s", 15), 1, 300, 15);
    return s;
}

InterfaceDetection::InterfaceDetection(Parts parts) : p_(std::move(parts)) {}

// The configured port comes first, then the rest in ascending order, e.g. 3 gives 3, 1, 2, 4.
std::vector<int> InterfaceDetection::SearchOrder() const {
    const int first =
        settings_.serialPort >= 1 && settings_.serialPort <= 4 ? settings_.serialPort : 1;
    std::vector<int> order{first};
    for (int n = 1; n <= 4; ++n)
        if (n != first) order.push_back(n);
    return order;
}

// A port counts as available when it opens with default settings; the handle is not kept.
std::array<bool, 4> InterfaceDetection::ProbeSerialPorts() {
    std::array<bool, 4> available{};
    for (int n = 1; n <= 4; ++n)
        available[n - 1] = p_.ports.Open(p_.devices.DeviceFor(n), {}) != nullptr;
    return available;
}

// A chooser set by SetChooser wins; with no UI the answer is NoInterface, and any answer other
// than Yes or No also means NoInterface.
InterfaceChoice InterfaceDetection::AskInterface() {
    if (choose_) return choose_();
    if (!p_.alerts.ui) return InterfaceChoice::NoInterface;
    const platform::Answer a =
        p_.alerts.ui->MessageBox({std::string(kChooseInterfaceText) +
                                      "\n\n(Yes: Interface Box, No: RCX, Cancel: No Interface)",
                                  kChooseInterfaceCaption,
                                  platform::Buttons::YesNoCancel,
                                  platform::Icon::Question,
                                  {}});
    if (a == platform::Answer::Yes) return InterfaceChoice::InterfaceBox;
    if (a == platform::Answer::No) return InterfaceChoice::Rcx;
    return InterfaceChoice::NoInterface;
}

// Stops at the first port that connects; lastConnect_ keeps the code of the last attempt for
// IfbSearch's messages.
bool InterfaceDetection::TryIfbPorts(const std::array<bool, 4>& available) {
    for (int port : SearchOrder()) {
        if (!available[port - 1]) continue;
        lastConnect_ = p_.ifb.IfbConnect(port);
        if (lastConnect_ == 0) {
            p_.state.interfaceKind = InterfaceKind::InterfaceB;
            p_.state.serialPort = port;
            return true;
        }
    }
    return false;
}

// Returns 1 when a box connected, 3 when the operator chose RCX, and 0 otherwise.
int InterfaceDetection::IfbSearch(const std::array<bool, 4>& available) {
    if (earthSite_) {
        p_.state.interfaceKind = InterfaceKind::None;
        return 0;
    }
    p_.ifb.SetDirectUartMode(settings_.serialPortAccess == 1);
    if (TryIfbPorts(available)) return 1;

    p_.alerts.Ouch();
    const InterfaceChoice choice = AskInterface();
    if (choice == InterfaceChoice::InterfaceBox) {
        bool search = true;
        // When the query setting is 1, any answer but Yes skips the second search and silences the
        // missing-interface messages.
        if (settings_.serialPortAccessQuery == 1 &&
            p_.alerts.Show(kSerialConflict, platform::Buttons::YesNoCancel,
                           platform::Icon::Question) != platform::Answer::Yes) {
            reportMissing_ = false;
            search = false;
        }
        if (search) {
            reportMissing_ = true;
            // The switched back end stays in force for the rest of the run.
            p_.ifb.SetDirectUartMode(!p_.ifb.DirectUartMode());
            if (TryIfbPorts(available)) {
                // The working back end is saved and the query turned off, so the next run uses it
                // without asking.
                p_.profile.Edit([&](core::ProfileEdit& e) {
                    e.WriteInt(core::kSandpiperSection, "SerialPortAccessQuery", 0);
                    e.WriteInt(core::kSandpiperSection, "SerialPortAccess",
                               p_.ifb.DirectUartMode() ? 1 : 0);
                    return true;
                });
                return 1;
            }
        }
    } else if (choice == InterfaceChoice::NoInterface) {
        reportMissing_ = false;
    }
    p_.state.interfaceKind = InterfaceKind::None;
    // Code 3 (busy port or no valid reply) brings no message; code 2 names the configured port,
    // not the one tried. With no available port, lastConnect_ keeps its earlier value, 0 on a
    // first run, and the not-initialized message is shown.
    if (reportMissing_ && choice != InterfaceChoice::Rcx && lastConnect_ != 3) {
        if (lastConnect_ == 2) {
            p_.alerts.Show(WithNumber(kWrongPort, settings_.serialPort));
        } else {
            p_.alerts.Ouch();
            p_.alerts.Show(kBoxNotInitialized);
        }
    }
    return choice == InterfaceChoice::Rcx ? 3 : 0;
}

// Returns 1 when a tower answers on some port, which is then left open, and 0 otherwise.
int InterfaceDetection::RcxSearch(const std::array<bool, 4>& available) {
    p_.state.interfaceKind = InterfaceKind::None;
    p_.rcx.SetPortOpen(false);
    if (earthSite_) return 0;
    for (int port : SearchOrder()) {
        if (!available[port - 1]) continue;
        p_.control.SetPortNumber(port);
        if (!p_.control.OpenPort()) continue;
        if (!p_.control.TowerAnswers()) {
            p_.control.ClosePort();
            continue;
        }
        p_.state.interfaceKind = InterfaceKind::Rcx;
        p_.rcx.SetPortOpen(true);
        p_.state.serialPort = port;
        // A tower whose brick stays silent still counts as the RCX interface, with only a warning.
        if (!p_.control.BrickAnswers()) {
            p_.alerts.Ouch();
            p_.alerts.Show(WithNumber(kTowerWithoutRcx, port));
        }
        return 1;
    }
    return 0;
}

// LegoInterface 1 searches RCX first; -1 and 0 search Interface B first. An RCX answer to the
// interface question leads to an RCX search either way.
void InterfaceDetection::DetectInterface(bool earthSite) {
    earthSite_ = earthSite;
    p_.state.interfaceKind = InterfaceKind::None;
    // On an earth site neither search runs and rcxLinkStatus is left as it was.
    if (earthSite) return;
    settings_ = ReadDetectionSettings(p_.profile);
    p_.state.serialPort = settings_.serialPort;
    const std::array<bool, 4> available = ProbeSerialPorts();
    if (settings_.legoInterface == 1) {
        if (RcxSearch(available) == 0 && IfbSearch(available) == 3) RcxSearch(available);
    } else if (IfbSearch(available) == 3) {
        RcxSearch(available);
    }
    // reportMissing_ is false when the operator chose No Interface or declined the search.
    if (p_.state.interfaceKind == InterfaceKind::None && reportMissing_) {
        p_.alerts.Ouch();
        p_.alerts.Show(kNoInterfaceFound);
    }
    // An RCX interface leaves rcxLinkStatus to other code.
    if (p_.state.interfaceKind == InterfaceKind::InterfaceB)
        p_.state.rcxLinkStatus = RcxLinkStatus::Ok;
    else if (p_.state.interfaceKind == InterfaceKind::None)
        p_.state.rcxLinkStatus = RcxLinkStatus::NoInterface;
}

}  // namespace rover
