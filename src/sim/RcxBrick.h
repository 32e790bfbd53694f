// The simulated RCX brick behind a serial IR tower: the tower echoes every byte it sends, the
// brick answers the RCX opcodes, drives the world's motors from its motors 0 and 1 and reads
// light and touch sensors from the world. It may start without firmware, in which case it
// answers only what the ROM knows until a firmware download has been unlocked.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/LegoInterface.h"

namespace sim {

class RcxBrick final : public LegoInterface {
public:
    RcxBrick(World& world, SimLog& log, bool withFirmware)
        : LegoInterface(world, log), firmware_(withFirmware) {}
    ~RcxBrick() override { StopDevice(); }

    // The reply payload (opcode complement first) to one request payload, or empty when the
    // brick stays silent.
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& request);

protected:
    void OnBytes(const std::uint8_t* data, std::size_t size) override;
    void OnIdle() override { LogPoseWhileMoving(); }
    void OnHangUp() override { pending_.clear(); }

private:
    void UpdateMotors();
    void TryPackets();

    bool firmware_;
    std::vector<std::uint8_t> pending_;
    std::array<int, 3> power_{7, 7, 7};
    std::array<int, 3> direction_{1, 1, 1};
    std::array<bool, 3> on_{};
    std::array<int, 3> sensorType_{};
    std::uint16_t expectedChecksum_ = 0;
    std::uint32_t receivedSum_ = 0;
    bool downloading_ = false;
};

}  // namespace sim
