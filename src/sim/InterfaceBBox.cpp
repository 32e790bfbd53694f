// The simulated Interface B box.
#include "sim/InterfaceBBox.h"

#include <cmath>
#include <cstdio>

namespace sim {
namespace {

// Ten frames a second: enough for the once-a-second sampling, and a reader that takes 1024
// bytes a second always catches up with what piled up while nobody read.
constexpr auto kFramePeriod = std::chrono::milliseconds(100);
constexpr char kAnswer[] = "###Just a bit off the block!$$$";
constexpr std::array<int, 8> kInputOrder{4, 8, 3, 7, 2, 6, 1, 5};

}  // namespace

std::uint16_t InterfaceBBox::InputWord(double light, bool touched) {
    // Bright ground reads low: 387 and below is full light on the box's scale.
    int raw = 387 + static_cast<int>((1.0 - light) * 636);
    raw = std::max(4, std::min(raw, 1023));
    return static_cast<std::uint16_t>(raw << 6 | (touched ? 0 : 8));
}

std::vector<std::uint8_t> InterfaceBBox::Frame() {
    const std::uint16_t w = InputWord(world_.LightNow(), world_.TouchNow());
    std::vector<std::uint8_t> f{0x00, 0x00};
    std::uint8_t sum = 0;
    for (std::size_t k = 0; k < kInputOrder.size(); ++k) {
        f.push_back(static_cast<std::uint8_t>(w >> 8));
        f.push_back(static_cast<std::uint8_t>(w & 0xFF));
        sum = static_cast<std::uint8_t>(sum + (w >> 8) + (w & 0xFF));
    }
    f.push_back(sum ? sum : 1);
    return f;
}

void InterfaceBBox::OnBytes(const std::uint8_t* data, std::size_t size) {
    log_.Bytes("ifb rx", data, size);
    for (std::size_t i = 0; i < size; ++i) Handle(data[i]);
}

void InterfaceBBox::Handle(std::uint8_t b) {
    if (pendingCommand_ >= 0) {
        Apply(static_cast<std::uint8_t>(pendingCommand_), b);
        pendingCommand_ = -1;
        return;
    }
    if (b == '#') {
        ++hashes_;
        return;
    }
    if (b == '$') {
        if (hashes_ >= 3 && ++dollars_ == 3) {
            // Handshake complete: answer, then stream the sensors.
            hashes_ = dollars_ = 0;
            Send(reinterpret_cast<const std::uint8_t*>(kAnswer), sizeof kAnswer - 1);
            streaming_ = true;
            nextFrame_ = std::chrono::steady_clock::now() + kFramePeriod;
        }
        return;
    }
    hashes_ = dollars_ = 0;
    if (b == 0x70) {
        // Stop: every output off, and quiet until the next handshake.
        for (Output& o : outputs_) o.on = false;
        streaming_ = false;
        UpdateMotors();
    } else if ((b >= 0x90 && b <= 0x94) || (b >= 0xB0 && b <= 0xB7)) {
        pendingCommand_ = b;
    }
}

void InterfaceBBox::Apply(std::uint8_t command, std::uint8_t mask) {
    for (int k = 0; k < 8; ++k) {
        if (!(mask & (1 << k))) continue;
        Output& o = outputs_[k];
        switch (command) {
            case 0x90:
                o.on = false;
                break;
            case 0x91:
                o.on = true;
                break;
            case 0x93:
                o.direction = -1;
                break;
            case 0x94:
                o.direction = 1;
                break;
            case 0x92:
                break;
            default:
                o.level = command - 0xB0;
                break;
        }
    }
    UpdateMotors();
}

void InterfaceBBox::UpdateMotors() {
    const auto power = [](const Output& o) { return o.on ? o.direction * o.level : 0; };
    DriveMotors(power(outputs_[0]), power(outputs_[1]));
}

void InterfaceBBox::OnIdle() {
    const auto now = std::chrono::steady_clock::now();
    if (streaming_ && now >= nextFrame_) {
        Send(Frame());
        nextFrame_ = now + kFramePeriod;
    }
    LogPoseWhileMoving();
}

void InterfaceBBox::OnHangUp() {
    // The box keeps its outputs when the line goes away, but stops talking.
    streaming_ = false;
    pendingCommand_ = -1;
    hashes_ = dollars_ = 0;
}

}  // namespace sim
