// Filling the program's message texts.
#pragma once

#include <string>

namespace core {

// The text with its first "%s" replaced by arg (a text without one is returned as it is).
inline std::string FormatText(const char* pattern, const std::string& arg) {
    std::string text(pattern);
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
    return text;
}

}  // namespace core
