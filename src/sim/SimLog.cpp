// Writing the simulator's log.
#include "sim/SimLog.h"

namespace sim {

SimLog::~SimLog() {
    if (file_) std::fclose(file_);
}

// Opening again closes the previous file first. The file is opened for appending, so lines from
// earlier runs stay. On false, lines are dropped until a later Open succeeds.
bool SimLog::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void SimLog::Line(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    // Flushed at every line so that someone following the file sees each line at once.
    std::fflush(file_);
}

void SimLog::Bytes(const std::string& label, const std::uint8_t* data, std::size_t size) {
    std::string line = label;
    char hex[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", data[i]);
        line += hex;
    }
    Line(line);
}

}  // namespace sim
