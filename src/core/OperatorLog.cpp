// Operator log lines with a local time stamp.
#include "core/OperatorLog.h"

#include <ctime>

namespace core {
namespace {

// localtime_r is the reentrant form, so Write can stamp lines from several threads. The
// 19-character stamp fits the 32-byte buffer.
std::string Stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

OperatorLog::~OperatorLog() {
    if (file_) std::fclose(file_);
}

bool OperatorLog::SetFile(const std::string& path) {
    // "a" appends; "e" sets close-on-exec. The open happens outside the lock, and only the swap of
    // files is done under it.
    std::FILE* f = std::fopen(path.c_str(), "ae");
    if (!f) return false;
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

void OperatorLog::Write(const std::string& text) {
    // The line is built before locking, so the mutex covers only the output. Each line is written
    // whole, and lines from different threads never interleave.
    const std::string line = Stamp() + " " + text + "\n";
    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), stderr);
    if (file_) {
        std::fputs(line.c_str(), file_);
        std::fflush(file_);
    }
}

void OperatorLog::Trace(const std::string& text) {
    Write("trace: " + text);
}

OperatorLog& Log() {
    // Built on first use; local-static initialisation is thread-safe.
    static OperatorLog log;
    return log;
}

}  // namespace core
