// Finding and decoding Interface B sensor frames.
#include "rover/SensorFrame.h"

namespace rover {

InputReading DecodeWord(int input, std::uint16_t w) {
    InputReading r;
    r.state = (w >> 3) & 1;
    // Inputs 5..8 of kind 2 carry a rotation count in bits 6-9; only the top six bits are a
    // value then.
    if (input >= 5 && (w & 3) == 2)
        r.value = (w >> 10) * 16;
    else
        r.value = w >> 6;
    return r;
}

int ParseSensorFrames(const std::uint8_t* b, std::size_t n,
                      const std::function<void(const InputReadings&)>& onFrame) {
    int frames = 0;
    std::size_t i = 0;
    while (i < n) {
        if (b[i] != 0) {
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < n && b[i + run] == 0) ++run;
        const std::size_t after = i + run;
        if (after >= n) break;
        std::size_t data;
        if (b[after] == 0x03) {
            data = after + 1;  // 0x03 is the header's second byte
        } else if (run >= 2) {
            data = after;  // the last zero of the run is the second byte
        } else {
            i = after + 1;  // a lone zero before anything but 0x03 starts no frame
            continue;
        }
        if (data + kFrameDataBytes > n) break;
        InputReadings readings;
        for (int k = 0; k < 8; ++k) {
            const std::uint16_t w =
                static_cast<std::uint16_t>(b[data + 2 * k] << 8 | b[data + 2 * k + 1]);
            const int input = kFrameInputOrder[k];
            readings[input - 1] = DecodeWord(input, w);
        }
        onFrame(readings);
        ++frames;
        i = data + kFrameDataBytes;
    }
    return frames;
}

}  // namespace rover
