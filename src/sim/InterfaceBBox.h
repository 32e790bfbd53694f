// The simulated LEGO DACTA Interface B box: answers the handshake, takes output commands
// (on, off, direction, power level per mask), drives the world's motors from outputs A and B,
// and streams 19-byte sensor frames whose inputs carry the world's light and touch readings.
#pragma once

#include <array>
#include <chrono>

#include "sim/LegoInterface.h"

namespace sim {

class InterfaceBBox final : public LegoInterface {
public:
    InterfaceBBox(World& world, SimLog& log) : LegoInterface(world, log) {}
    ~InterfaceBBox() override { StopDevice(); }

    // The 10-bit value and state bit every input reports now: the light sensor's reading as
    // the value (dark reads high) and the touch sensor as the state bit (0 when pressed).
    static std::uint16_t InputWord(double light, bool touched);
    // One frame for the current readings.
    std::vector<std::uint8_t> Frame();

protected:
    void OnBytes(const std::uint8_t* data, std::size_t size) override;
    void OnIdle() override;
    void OnHangUp() override;

private:
    struct Output {
        bool on = false;
        int direction = 1;
        int level = 7;
    };
    void Handle(std::uint8_t b);
    void Apply(std::uint8_t command, std::uint8_t mask);
    void UpdateMotors();

    std::array<Output, 8> outputs_{};
    int pendingCommand_ = -1;  // a command byte waiting for its mask
    int hashes_ = 0, dollars_ = 0;
    bool streaming_ = false;
    std::chrono::steady_clock::time_point nextFrame_{};
};

}  // namespace sim
