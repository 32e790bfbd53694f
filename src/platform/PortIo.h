// Access to PC I/O ports for programming a UART directly. On x86 Linux a process running as
// root gets it through ioperm; elsewhere no UART ever answers.
#pragma once

#include <cstdint>

namespace platform {

class PortIo {
public:
    virtual ~PortIo() = default;
    // Asks for access to count ports from base; false when it is not granted.
    virtual bool Claim(std::uint16_t base, int count) = 0;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

// ioperm/inb/outb on x86; on other machines Claim always fails.
class PosixPortIo final : public PortIo {
public:
    bool Claim(std::uint16_t base, int count) override;
    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;
};

}  // namespace platform
