// Filling the program's message texts.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The text with its first "%s" replaced by arg (a text without one is returned as it is).
inline std::string FormatText(const char* pattern, const std::string& arg) {
    const std::string_view p(pattern);
    const auto at = p.find("%s");
    if (at == std::string_view::npos) return std::string(p);
    std::string text;
    text.reserve(p.size() - 2 + arg.size());
    text.append(p.substr(0, at)).append(arg).append(p.substr(at + 2));
    return text;
}

}  // namespace core
