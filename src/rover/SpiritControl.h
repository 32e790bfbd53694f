// The RCX control: the calls the RCX driver makes by dispatch id, and the download-end event.
// IrTowerControl implements it over an IR tower; tests script it.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace rover {

// The identification exchange (call 73): the control answers the driver's question so.
inline constexpr char kRcxQuestion[] = "Do you byte, when I knock?";
inline constexpr char kRcxAnswer[] = "This is a LEGO Control OCX communicating with a LEGO PBrick!";
// The event number that ends a firmware download.
inline constexpr int kDownloadEnded = 100;

class SpiritControl {
public:
    virtual ~SpiritControl() = default;

    virtual void SetPortNumber(int port) = 0;                   // 1 (property)
    virtual int ReadSource(int source, int number) = 0;         // 4
    virtual std::string BrickVersion() = 0;                     // 5
    virtual bool StartTask(int task) = 0;                       // 14
    virtual bool StopAllTasks() = 0;                            // 16
    virtual bool MotorsOn(const std::string& motors) = 0;       // 17
    virtual bool MotorsOff(const std::string& motors) = 0;      // 18
    virtual bool MotorsForward(const std::string& motors) = 0;  // 19
    virtual bool MotorsReverse(const std::string& motors) = 0;  // 20
    virtual bool SetMotorPower(const std::string& motors, int source, int level) = 0;  // 21
    virtual bool OpenPort() = 0;                                                       // 22
    virtual bool StartFirmwareDownload(const std::string& path) = 0;                   // 31
    virtual bool SetPowerDownMinutes(int minutes) = 0;                                 // 35
    virtual bool BrickAnswers() = 0;                                                   // 37
    virtual bool Farewell() = 0;                                                       // 38
    virtual bool SetSensorType(int input, int type) = 0;                               // 42
    virtual bool SetSensorMode(int input, int mode, int slope) = 0;                    // 43
    virtual bool SelectProgram(int slot) = 0;                                          // 48
    virtual std::string Identify(const std::string& question) = 0;                     // 73
    virtual std::pair<int, int> LinkCounts() = 0;                                      // 75
    virtual bool SetLinkRetries(int attempts, int timeoutTenths) = 0;                  // 76
    virtual bool TowerAnswers() = 0;                                                   // 79
    virtual bool ClosePort() = 0;                                                      // 85

    // Event 4: (code, number); number kDownloadEnded ends a firmware download, code 0 well.
    // Delivered on the main thread.
    void SetEventHandler(std::function<void(int code, int number)> fn) { event_ = std::move(fn); }

protected:
    void RaiseEvent(int code, int number) {
        if (event_) event_(code, number);
    }

private:
    std::function<void(int, int)> event_;
};

}  // namespace rover
