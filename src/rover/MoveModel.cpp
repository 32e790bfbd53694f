// The default move patterns and the range rules of the drive settings.
#include "rover/MoveModel.h"

namespace rover {

// Only ports A and B are written, and the other ports keep their values; Idle, Stop and program
// codes leave the record untouched. Example: Right at p = 3 gives A = 3 and B = -3, so the two
// motors turn opposite ways.
void SetDefaultPattern(MoveRecord& record, int code, int p) {
    switch (code) {
        case Forward:
            record.ports[0] = p, record.ports[1] = p;
            break;
        case Back:
            record.ports[0] = -p, record.ports[1] = -p;
            break;
        case Right:
            record.ports[0] = p, record.ports[1] = -p;
            break;
        case Left:
            record.ports[0] = -p, record.ports[1] = p;
            break;
        default:
            break;
    }
}

MoveTable BuildMoveTable(int powerLevel) {
    MoveTable table{};
    for (int code = Forward; code <= Left; ++code) SetDefaultPattern(table[code], code, powerLevel);
    return table;
}

// Only the range is checked, not membership: 7 lies between 1 and 25 and is kept even though it is
// not one of the choices, while 30 falls back to 1.
int DurationInRange(int seconds) {
    const auto& c = DurationChoices::forwardBack;
    return seconds >= c.front() && seconds <= c.back() ? seconds : c.front();
}

int PowerInRange(int power) {
    return power >= 1 && power <= kMaxPower ? power : kMaxPower;
}

}  // namespace rover
