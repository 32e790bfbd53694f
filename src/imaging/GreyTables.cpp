// Grey-level tables, built once at start-up.
#include "imaging/GreyTables.h"

namespace imaging {

GreyTables BuildGreyTables() {
    GreyTables t;
    for (int x = 0; x < 256; ++x) {
        t.sixBitExpand[x] = static_cast<std::uint8_t>(x <= 63 ? 252 - 4 * x : x);
        t.sixBitReduce[x] = static_cast<std::uint8_t>(x <= 63 ? 63 - x : x);
        // 128 - floor(1.71 x), in integers so that no rounding of 1.71 can shift a step.
        int display = x;
        if (x == 0)
            display = 255;
        else if (x <= 68)
            display = 128 - (171 * x) / 100;
        t.displayMap[x] = static_cast<std::uint8_t>(display);
    }
    return t;
}

}  // namespace imaging
