// A named motor program: a signed power and a duration in seconds per port A..H, and the text
// form in which programs and user commands are kept in the profile ("Spin::a,5/3;b,-5/3;").
#pragma once

#include <array>
#include <string>

#include "rover/MoveModel.h"

namespace rover {

inline constexpr std::size_t kMaxProgramName = 255;

struct UserProgram {
    std::string name;
    std::array<int, kPortCount> power{};
    std::array<int, kPortCount> duration{};
};

// Reads a program text; numbers are kept as read. A text without "::" keeps no ports.
UserProgram ParseUserProgram(const std::string& text);
// Reads a user command: powers clamped to -7..7 (each also sets its port's duration to 1),
// durations at least 1; a text without "::" gives port A power 1, duration 1.
UserProgram ParseUserCommand(const std::string& text);
// Writes the ports with non-zero power among the first portCount ports.
std::string FormatUserProgram(const UserProgram& program, int portCount);

}  // namespace rover
