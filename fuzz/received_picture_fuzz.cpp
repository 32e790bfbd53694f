// libFuzzer target: any bytes offered to the received-picture decoder, as a colour and as a
// grey picture. The decoder must return 0 or -1 and never read or write out of bounds.
#include <cstddef>
#include <cstdint>

#include "imaging/ReceivedPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static imaging::ReceivedPicture picture;
    const bool colour = size > 0 && (data[size - 1] & 1);
    const int result = picture.DecodeReceivedPicture(data, size, colour);
    if (result != 0 && result != -1) __builtin_trap();
    return 0;
}
