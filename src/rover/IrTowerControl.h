// The RCX control over a LEGO IR tower: the serial tower (2400 baud, 8O1, echoing every byte
// it transmits) or the USB tower's device file (no echo). Each call is one request packet and
// its reply; a firmware download runs on a thread of its own and ends with the download-end
// event on the main thread.
//
// The calls whose meaning is ours to choose:
//  35  sets the brick's automatic power-off delay in minutes (opcode 0xB1);
//  38  says goodbye at exit: sends nothing and reports success;
//  75  the link counts since the last call: requests sent and requests answered, so equal
//      counts mean no packet was lost;
//  76  the link retries: attempts per request and the reply time-out in tenths of 100 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"
#include "rover/RcxPacket.h"
#include "rover/SerialDevices.h"
#include "rover/SpiritControl.h"

namespace rover {

class IrTowerControl final : public SpiritControl {
public:
    using Post = std::function<void(std::function<void()>)>;
    IrTowerControl(platform::SerialPorts& ports, const SerialDevices& devices, Post postToMain);
    ~IrTowerControl() override;

    void SetPortNumber(int port) override;
    int ReadSource(int source, int number) override;
    std::string BrickVersion() override;
    bool StartTask(int task) override;
    bool StopAllTasks() override;
    bool MotorsOn(const std::string& motors) override;
    bool MotorsOff(const std::string& motors) override;
    bool MotorsForward(const std::string& motors) override;
    bool MotorsReverse(const std::string& motors) override;
    bool SetMotorPower(const std::string& motors, int source, int level) override;
    bool OpenPort() override;
    bool StartFirmwareDownload(const std::string& path) override;
    bool SetPowerDownMinutes(int minutes) override;
    bool BrickAnswers() override;
    bool Farewell() override;
    bool SetSensorType(int input, int type) override;
    bool SetSensorMode(int input, int mode, int slope) override;
    bool SelectProgram(int slot) override;
    std::string Identify(const std::string& question) override;
    std::pair<int, int> LinkCounts() override;
    bool SetLinkRetries(int attempts, int timeoutTenths) override;
    bool TowerAnswers() override;
    bool ClosePort() override;

private:
    // One request and its reply data; nothing when no valid reply came.
    std::optional<std::vector<std::uint8_t>> Request(std::vector<std::uint8_t> payload);
    bool Command(std::vector<std::uint8_t> payload) {
        return Request(std::move(payload)).has_value();
    }
    bool SendPacket(const std::vector<std::uint8_t>& packet);
    std::optional<std::vector<std::uint8_t>> ReadReply(std::uint8_t opcode);
    void Download(FirmwareImage image);
    void JoinDownload();

    platform::SerialPorts& ports_;
    const SerialDevices& devices_;
    Post post_;
    std::mutex mutex_;  // the port: main thread calls and the download thread
    std::unique_ptr<platform::SerialPort> port_;
    int portNumber_ = 0;
    bool echo_ = true;
    int attempts_ = 3;
    std::uint8_t lastOpcode_ = 0;
    int sent_ = 0, answered_ = 0;
    std::thread download_;
    std::atomic<bool> stopDownload_{false};
    std::shared_ptr<IrTowerControl*> alive_;
};

// The motor bit mask of a digit list ("012" -> 7).
std::uint8_t MotorMask(const std::string& digits);

}  // namespace rover
