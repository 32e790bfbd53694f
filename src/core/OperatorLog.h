// The operator log: what the station tells its operator when no window is there to show it
// (headless message boxes), and the diagnostic trace of the network code. Lines go to
// standard error and, once a file is set, to that file. Safe from any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace core {

class OperatorLog {
public:
    OperatorLog() = default;
    ~OperatorLog();
    OperatorLog(const OperatorLog&) = delete;
    OperatorLog& operator=(const OperatorLog&) = delete;

    // Appends to this file from now on; false when it cannot be opened.
    bool SetFile(const std::string& path);

    void Write(const std::string& text);
    // Diagnostic trace: handler, call and error code, never shown to the operator.
    void Trace(const std::string& text);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

// The process's operator log.
OperatorLog& Log();

}  // namespace core
