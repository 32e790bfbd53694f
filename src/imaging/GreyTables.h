// The three grey-level byte tables the encoder and the operator site's display use.
#pragma once

#include <array>
#include <cstdint>

namespace imaging {

struct GreyTables {
    // Inverted six-bit grey (0 white .. 63 black) to an 8-bit level; 64 and above unchanged.
    std::array<std::uint8_t, 256> sixBitExpand{};
    // An 8-bit level below 64 to the inverted six-bit scale; 64 and above unchanged.
    std::array<std::uint8_t, 256> sixBitReduce{};
    // Received grey pictures to display levels.
    std::array<std::uint8_t, 256> displayMap{};
};

GreyTables BuildGreyTables();

}  // namespace imaging
