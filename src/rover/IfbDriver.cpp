// Interface B byte protocol.
#include "rover/IfbDriver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rover {
namespace {

enum : std::uint8_t {
    kKeepAlive = 0x00,
    kStop = 0x70,
    kOutputsOff = 0x90,
    kOutputsOn = 0x91,
    kDirectionPrefix = 0x92,
    kDirectionNegative = 0x93,
    kDirectionPositive = 0x94,
    kPowerLevel = 0xB0,
};
constexpr int kShortPauseMs = 10;
constexpr int kPauseMs = 32;
constexpr std::size_t kReplyKept = 31;
constexpr int kReplyReads = 1024;
constexpr std::time_t kReplySeconds = 5;
constexpr char kBoxAnswer[] = "Just a bit off the block!";

std::uint8_t Mask(int port) {
    return static_cast<std::uint8_t>(1u << port);
}

}  // namespace

bool IsValidIfbReply(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '#' || c == '$' || (c != ' ' && std::strchr(kBoxAnswer, c))) return true;
    }
    return false;
}

IfbDriver::IfbDriver(platform::SerialPorts& ports, const SerialDevices& devices,
                     platform::Clock& clock, platform::PortIo& portIo)
    : ports_(ports), devices_(devices), clock_(clock), uart_(portIo, clock) {
    received_.reserve(kIfbReceiveBuffer);
}

void IfbDriver::Send(std::initializer_list<std::uint8_t> bytes) {
    // Sends on a closed port are lost without notice, and so are refused writes.
    if (port_) port_->Write(bytes.begin(), bytes.size());
}

void IfbDriver::Send(const std::vector<std::uint8_t>& bytes) {
    if (port_ && !bytes.empty()) port_->Write(bytes.data(), bytes.size());
}

void IfbDriver::SendHandshake() {
    Send({kKeepAlive, '#', '#', '#', '$', '$', '$'});
}

int IfbDriver::IfbConnect(int serialPort) {
    if (port_) IfbDisconnect(serialPort);
    if (directUart_) {
        const int r = uart_.Open(serialPort);
        if (r != 0) return r;
        port_ = &uart_;
    } else {
        if (serialPort < 1 || serialPort > 8) return 2;
        systemPort_ =
            ports_.Open(devices_.DeviceFor(serialPort), {9600, platform::Parity::None, 100});
        if (!systemPort_) return 3;
        port_ = systemPort_.get();
    }
    SendHandshake();
    if (!directUart_) Pause(kPauseMs);

    std::uint8_t reply[kReplyKept + 1] = {};
    std::size_t kept = 0;
    const std::time_t start = clock_.NowSeconds();
    for (int reads = 0; reads < kReplyReads && kept < kReplyKept; ++reads) {
        if (clock_.NowSeconds() - start > kReplySeconds) break;
        if (auto b = port_->ReadByte()) reply[kept++] = *b;
    }
    if (IsValidIfbReply(reply, kept)) {
        IfbReset();
        return 0;
    }
    IfbDisconnect(serialPort);
    return 3;
}

int IfbDriver::IfbDisconnect(int) {
    uart_.Close();
    systemPort_.reset();
    port_ = nullptr;
    received_.clear();
    return 0;
}

void IfbDriver::IfbReset() {
    Send({kStop});
    Pause(kShortPauseMs);
    Send({kKeepAlive});
    Pause(kPauseMs);
    Send({'#', '#', '#', '$', '$', '$'});
    Pause(kPauseMs);
}

// The box's question and answer are not exchanged here: a restart is a reset and reports
// success.
int IfbDriver::IfbRestart() {
    IfbReset();
    return 0;
}

void IfbDriver::IfbKeepAlive() {
    SendHandshake();
    Pause(kPauseMs);
}

void IfbDriver::IfbSendPowerLevels(const MoveRecord& powers) {
    std::vector<std::uint8_t> bytes;
    for (int port = 0; port < kPortCount; ++port) {
        const int p = powers.ports[port];
        if (p == 0) continue;
        bytes.push_back(static_cast<std::uint8_t>(kPowerLevel + std::min(std::abs(p), kMaxPower)));
        bytes.push_back(Mask(port));
    }
    Send(bytes);
}

void IfbDriver::IfbSendMove(const MoveRecord& powers) {
    Send({kKeepAlive});
    Pause(kShortPauseMs);
    IfbSendPowerLevels(powers);
    Pause(kShortPauseMs);
    std::uint8_t positive = 0, negative = 0;
    for (int port = 0; port < kPortCount; ++port) {
        if (powers.ports[port] > 0) positive |= Mask(port);
        if (powers.ports[port] < 0) negative |= Mask(port);
    }
    // Ports with power 0 are not named and keep their previous state.
    std::vector<std::uint8_t> block;
    for (auto [mask, direction] :
         {std::pair{positive, kDirectionPositive}, std::pair{negative, kDirectionNegative}}) {
        if (!mask) continue;
        block.insert(block.end(), {kDirectionPrefix, mask, direction, mask, kOutputsOn, mask});
    }
    Send(block);
}

void IfbDriver::IfbPortOff(int port) {
    if (port >= 0 && port < kPortCount) Send({kOutputsOff, Mask(port)});
}

void IfbDriver::IfbSendStop() {
    Send({kStop});
}

// Takes what the box has sent since the last drain. A box streams without pause, so waiting
// for a silent read time-out would hold the main thread for as long as the buffer takes to
// fill; only what has already arrived is read.
void IfbDriver::Drain() {
    if (!port_) return;
    const std::size_t held = received_.size();
    received_.resize(kIfbReceiveBuffer);
    const std::size_t n = port_->ReadAvailable(received_.data() + held, kIfbReceiveBuffer - held);
    received_.resize(held + n);
}

void IfbDriver::IfbPollSensors(const MoveRecord& powers,
                               const std::function<void(const InputReadings&)>& onFrame) {
    received_.clear();
    Drain();
    if (received_.empty()) {
        // The box has dropped its state: wake it and give it the running outputs again.
        IfbKeepAlive();
        IfbSendMove(powers);
        Drain();
    }
    ParseSensorFrames(received_.data(), received_.size(), [&](const InputReadings& r) {
        inputs_ = r;
        if (onFrame) onFrame(r);
    });
    received_.clear();
}

}  // namespace rover
