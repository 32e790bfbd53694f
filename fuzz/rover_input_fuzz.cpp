// Fuzzes what the rover reads from outside: Interface B sensor frames, RCX reply packets,
// firmware files and program texts. The first byte chooses the parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rover/RcxPacket.h"
#include "rover/SensorFrame.h"
#include "rover/UserProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* body = data + 1;
    const std::size_t n = size - 1;
    const std::string text(reinterpret_cast<const char*>(body), n);
    switch (data[0] % 4) {
        case 0:
            rover::ParseSensorFrames(body, n, [](const rover::InputReadings& r) {
                for (const auto& input : r)
                    if (input.value < 0 || input.value > 1023) __builtin_trap();
            });
            break;
        case 1: {
            const std::vector<std::uint8_t> bytes(body, body + n);
            for (std::size_t payload = 0; payload < 12; ++payload)
                rover::DecodeRcxPacket(bytes, payload);
            break;
        }
        case 2:
            rover::ParseSRecords(text);
            break;
        default: {
            // A program written back reads as the same ports.
            const rover::UserProgram p = rover::ParseUserProgram(text);
            const rover::UserProgram again =
                rover::ParseUserProgram(rover::FormatUserProgram(p, 8));
            for (int j = 0; j < 8; ++j)
                if (p.power[j] != 0 &&
                    (again.power[j] != p.power[j] || again.duration[j] != p.duration[j]))
                    __builtin_trap();
            rover::ParseUserCommand(text);
            break;
        }
    }
    return 0;
}
