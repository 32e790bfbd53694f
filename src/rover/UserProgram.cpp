// Reading and writing the text form of user programs and user commands.
#include "rover/UserProgram.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace rover {
namespace {

// Reads a signed decimal number at text[i] (sign, then at least one digit); on success moves i
// past it. Values beyond the int range saturate instead of overflowing.
bool ReadNumber(const std::string& text, std::size_t& i, int& value) {
    std::size_t j = i;
    bool negative = false;
    // The sign is optional, but a sign with no digit after it fails and leaves i unchanged.
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) return false;
    long long v = 0;
    for (; j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])); ++j)
        v = std::min<long long>(v * 10 + (text[j] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative) v = -v;
    value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    i = j;
    return true;
}

// The port numbers after the name, calling store(port, isDuration, value) for each.
template <typename Store>
void ReadPorts(const std::string& text, std::size_t from, Store store) {
    // The port and the duration flag carry over between numbers; for "a,5/3;" the letter selects
    // port 0, 5 is stored as power, '/' switches to duration and 3 is stored as duration, and
    // numbers before any letter go to port A.
    int port = 0;
    bool duration = false;
    for (std::size_t i = from; i < text.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        int value = 0;
        if (c >= 'a' && c <= 'h') {
            port = c - 'a';
        } else if (c == ',' || c == ';') {
            duration = false;
        } else if (c == '/') {
            duration = true;
        } else if (ReadNumber(text, i, value)) {
            store(port, duration, value);
            // ReadNumber has already moved i past the number, so the usual step is skipped.
            continue;
        }
        ++i;
    }
}

}  // namespace

UserProgram ParseUserProgram(const std::string& text) {
    UserProgram p;
    const std::size_t sep = text.find("::");
    // Without "::" the whole text becomes the name.
    p.name = text.substr(0, std::min(sep, text.size()));
    if (p.name.size() > kMaxProgramName) p.name.resize(kMaxProgramName);
    if (sep == std::string::npos) return p;
    // The port text starts after the two separator characters.
    ReadPorts(text, sep + 2, [&p](int port, bool isDuration, int value) {
        (isDuration ? p.duration : p.power)[port] = value;
    });
    return p;
}

UserProgram ParseUserCommand(const std::string& text) {
    UserProgram p;
    const std::size_t sep = text.find("::");
    p.name = text.substr(0, std::min(sep, text.size()));
    if (p.name.size() > kMaxProgramName) p.name.resize(kMaxProgramName);
    if (sep == std::string::npos) {
        p.power[0] = 1;
        p.duration[0] = 1;
        return p;
    }
    ReadPorts(text, sep + 2, [&p](int port, bool isDuration, int value) {
        if (isDuration) {
            p.duration[port] = value;
        } else {
            p.power[port] = std::clamp(value, -kMaxPower, kMaxPower);
            // Order matters: "a,5/3" ends with duration 3, but "a/3,5" ends with duration 1
            // because the later power resets it.
            p.duration[port] = 1;
        }
    });
    // This also lifts ports that were never named, or that were given zero or negative durations,
    // to 1.
    for (int& d : p.duration) d = std::max(d, 1);
    return p;
}

std::string FormatUserProgram(const UserProgram& program, int portCount) {
    std::string text = program.name + "::";
    char buf[48];
    for (int j = 0; j < std::min(portCount, kPortCount); ++j) {
        // Ports with zero power are left out, so their durations do not survive a write and read
        // back.
        if (program.power[j] == 0) continue;
        // Port B with power -5 and duration 3 is written as "b,-5/3;".
        std::snprintf(buf, sizeof buf, "%c,%d/%d;", 'a' + j, program.power[j], program.duration[j]);
        text += buf;
    }
    return text;
}

}  // namespace rover
