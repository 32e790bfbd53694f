// The LEGO DACTA Interface B driver: single-byte commands with output masks on the serial
// port, the connect handshake, and the stream of 19-byte sensor frames. Every send is
// synchronous on the calling thread, fixed pauses included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/PortIo.h"
#include "platform/SerialPort.h"
#include "rover/DirectUart.h"
#include "rover/DriverOps.h"
#include "rover/SensorFrame.h"
#include "rover/SerialDevices.h"

namespace rover {

inline constexpr std::size_t kIfbReceiveBuffer = 1024;

class IfbDriver final : public IfbOperations {
public:
    IfbDriver(platform::SerialPorts& ports, const SerialDevices& devices, platform::Clock& clock,
              platform::PortIo& portIo);

    void SetDirectUartMode(bool on) { directUart_ = on; }
    bool DirectUartMode() const override { return directUart_; }
    bool IsOpen() const { return port_ != nullptr; }

    // 0 ok; 1 port outside 1..4 in DirectUartMode; 2 bad port or no UART; 3 open failed,
    // port busy or no valid reply.
    int IfbConnect(int serialPort) override;
    int IfbDisconnect(int serialPort) override;
    void IfbReset();
    int IfbRestart() override;
    void IfbKeepAlive() override;
    void IfbSendPowerLevels(const MoveRecord& powers) override;
    void IfbSendMove(const MoveRecord& powers) override;
    void IfbPortOff(int port) override;
    void IfbSendStop() override;
    // Drains the box's stream and decodes its frames; a silent box is woken up and given the
    // running move's outputs again. onFrame gets every decoded frame.
    void IfbPollSensors(const MoveRecord& powers,
                        const std::function<void(const InputReadings&)>& onFrame);
    // The last decoded value and state bit of each input.
    const InputReadings& Inputs() const { return inputs_; }

private:
    void Send(std::initializer_list<std::uint8_t> bytes);
    void Send(const std::vector<std::uint8_t>& bytes);
    void SendHandshake();
    void Drain();
    void Pause(int ms) { clock_.SleepMs(ms); }

    platform::SerialPorts& ports_;
    const SerialDevices& devices_;
    platform::Clock& clock_;
    DirectUart uart_;
    bool directUart_ = false;
    std::unique_ptr<platform::SerialPort> systemPort_;
    platform::SerialPort* port_ = nullptr;
    std::vector<std::uint8_t> received_;
    InputReadings inputs_{};
};

// True when the bytes before the first zero hold one of "#", "$" or a character of the box's
// answer "Just a bit off the block!".
bool IsValidIfbReply(const std::uint8_t* bytes, std::size_t size);

}  // namespace rover
