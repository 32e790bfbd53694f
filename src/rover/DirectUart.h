// Interface B's fallback back end: the PC's 8250/16550-compatible UART programmed through its
// registers (9600 baud, 8N1), with polled byte reads and writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/Clock.h"
#include "platform/PortIo.h"
#include "platform/SerialPort.h"

namespace rover {

class DirectUart final : public platform::SerialPort {
public:
    DirectUart(platform::PortIo& io, platform::Clock& clock) : io_(io), clock_(clock) {}
    ~DirectUart() override { Close(); }

    // 0 open; 1 port outside 1..4; 2 no UART answers at the port's base; 3 already claimed.
    int Open(int port);
    void Close();
    bool IsOpen() const { return openPort_ != 0; }
    int PollLimit() const { return pollLimit_; }

    std::optional<std::uint8_t> ReadByte() override;
    bool Write(const std::uint8_t* data, std::size_t size) override;

private:
    void Calibrate();

    platform::PortIo& io_;
    platform::Clock& clock_;
    std::array<bool, 5> claimed_{};
    int openPort_ = 0;
    std::uint16_t base_ = 0;
    std::uint8_t savedIer_ = 0, savedMcr_ = 0, savedMask_ = 0, maskBit_ = 0;
    int pollLimit_ = 1000;
    bool calibrated_ = false;
};

}  // namespace rover
