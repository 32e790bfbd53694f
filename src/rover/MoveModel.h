// The model of a rover move: the move codes, the eight signed port powers of a move, the move
// tables built from a power level, the duration choices and the drive settings per localMode.
#pragma once

#include <array>
#include <cstddef>

namespace rover {

enum class InterfaceKind : int { None = -1, InterfaceB = 0, Rcx = 1 };

// Codes 6 and above run the user program at position code - 6 of the program list.
enum MoveCode : int { Idle = 0, Forward = 1, Back = 2, Right = 3, Left = 4, Stop = 5 };
inline constexpr int kFirstProgramCode = 6;
inline constexpr int kPortCount = 8;
inline constexpr int kMaxPower = 7;

// Ports A..H: the absolute value is the power level, the sign the direction, 0 not driven.
struct MoveRecord {
    std::array<int, kPortCount> ports{};
    bool operator==(const MoveRecord&) const = default;
};

// Records for Idle, Forward, Back, Right, Left; Idle stays all zeros.
using MoveTable = std::array<MoveRecord, 5>;

// The default pattern of power level p on ports A and B for one basic move.
void SetDefaultPattern(MoveRecord& record, int code, int p);
MoveTable BuildMoveTable(int powerLevel);

inline constexpr std::size_t kDurationChoiceCount = 12;
struct DurationChoices {
    static constexpr std::array<int, kDurationChoiceCount> forwardBack{1, 2, 3,  4,  5,  6,
                                                                       8, 9, 10, 15, 20, 25};
    static constexpr std::array<int, kDurationChoiceCount> leftRight{1, 2, 3,  4,  5,  6,
                                                                     8, 9, 10, 15, 20, 25};
};

// Durations in whole seconds. The power level lives in the move table of the same localMode
// (port A of its Forward record).
struct DriveSettings {
    int forwardBackDuration = 1;  // Distance
    int leftRightDuration = 1;    // Angle
};

// A saved Distance or Angle outside its choice table's range falls back to the first choice; a
// saved Power outside 1..7 becomes 7.
int DurationInRange(int seconds);
int PowerInRange(int power);

}  // namespace rover
