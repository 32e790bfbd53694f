// A serial port opened exclusively: 8 data bits, no or odd parity, 1 stop bit, transparent
// 8-bit transfer, byte reads that give up after a time-out. The simulator's pseudo-terminals
// are opened through the same interface as real ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class Parity { None, Odd };

struct SerialConfig {
    int baud = 9600;
    Parity parity = Parity::None;
    int readTimeoutMs = 100;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // One byte, or none when nothing arrived within the read time-out (or the device is gone).
    virtual std::optional<std::uint8_t> ReadByte() = 0;
    // The bytes that have already arrived, at most size, without waiting for more.
    virtual std::size_t ReadAvailable(std::uint8_t* data, std::size_t size);
    // Writes all bytes; false when the device refused them (the bytes are lost).
    virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
    bool Write(const std::string& text) {
        return Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
};

// Opens devices by path. Returns nullptr when the device cannot be opened or another program
// holds it; error then holds errno.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    virtual std::unique_ptr<SerialPort> Open(const std::string& device, const SerialConfig& config,
                                             int* error = nullptr) = 0;
};

// termios over POSIX device files (and pty slaves).
class PosixSerialPorts final : public SerialPorts {
public:
    std::unique_ptr<SerialPort> Open(const std::string& device, const SerialConfig& config,
                                     int* error = nullptr) override;
};

}  // namespace platform
