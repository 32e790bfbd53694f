// The Interface B sensor frame: 19 bytes streamed by the box, a two-byte header, eight 16-bit
// words (high byte first) for inputs 4, 8, 3, 7, 2, 6, 1, 5 and a trailing byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace rover {

inline constexpr std::size_t kFrameDataBytes = 17;  // after the header: 16 word bytes, trailer

struct InputReading {
    int value = 0;  // 10-bit value
    int state = 0;  // state bit (bit 3 of the word)
};
// Indexed by input number - 1.
using InputReadings = std::array<InputReading, 8>;

// The input that the k-th word of a frame belongs to.
inline constexpr std::array<int, 8> kFrameInputOrder{4, 8, 3, 7, 2, 6, 1, 5};

InputReading DecodeWord(int input, std::uint16_t word);
// Calls onFrame with the decoded inputs of every complete frame in the bytes, in order.
// Returns how many frames were found.
int ParseSensorFrames(const std::uint8_t* bytes, std::size_t size,
                      const std::function<void(const InputReadings&)>& onFrame);

}  // namespace rover
