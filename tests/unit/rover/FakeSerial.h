// In-memory serial ports for driver tests: every write is recorded, reads come from a queue
// (or, with a reply function, from what the device answers to each write); and a machine
// without a UART for direct register access.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/PortIo.h"
#include "platform/SerialPort.h"

namespace rover::testing {

struct FakeDevice {
    std::vector<std::uint8_t> written;
    std::deque<std::uint8_t> toRead;
    // Called with every write; may queue an answer.
    std::function<void(FakeDevice&, const std::uint8_t*, std::size_t)> onWrite;
    int opens = 0;
    bool open = false;

    void Queue(const std::vector<std::uint8_t>& bytes) {
        toRead.insert(toRead.end(), bytes.begin(), bytes.end());
    }
    void Queue(const std::string& text) { toRead.insert(toRead.end(), text.begin(), text.end()); }
};

class FakePort final : public platform::SerialPort {
public:
    explicit FakePort(FakeDevice& d) : d_(d) { d_.open = true; }
    ~FakePort() override { d_.open = false; }
    std::optional<std::uint8_t> ReadByte() override {
        if (d_.toRead.empty()) return std::nullopt;
        const std::uint8_t b = d_.toRead.front();
        d_.toRead.pop_front();
        return b;
    }
    bool Write(const std::uint8_t* data, std::size_t size) override {
        d_.written.insert(d_.written.end(), data, data + size);
        if (d_.onWrite) d_.onWrite(d_, data, size);
        return true;
    }

private:
    FakeDevice& d_;
};

class FakePorts final : public platform::SerialPorts {
public:
    std::map<std::string, FakeDevice> devices;
    std::set<std::string> busy;
    std::vector<std::string> opened;
    std::unique_ptr<platform::SerialPort> Open(const std::string& device,
                                               const platform::SerialConfig&, int* error) override {
        opened.push_back(device);
        auto it = devices.find(device);
        if (it == devices.end() || busy.count(device) || it->second.open) return nullptr;
        ++it->second.opens;
        return std::make_unique<FakePort>(it->second);
    }
};

struct NoPortIo final : platform::PortIo {
    bool Claim(std::uint16_t, int) override { return false; }
    std::uint8_t In(std::uint16_t) override { return 0xFF; }
    void Out(std::uint16_t, std::uint8_t) override {}
};

// A box that answers the handshake, as the simulated and the real Interface B do.
inline void AnswerLikeInterfaceB(FakeDevice& d, const std::uint8_t* data, std::size_t size) {
    if (std::string(reinterpret_cast<const char*>(data), size).find("$$$") != std::string::npos &&
        d.toRead.empty())
        d.Queue(std::string("###Just a bit off the block!$$$"));
}

}  // namespace rover::testing
