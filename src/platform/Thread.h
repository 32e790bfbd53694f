// Small helpers for the threads the program starts.
#pragma once

#include <string>

namespace platform {

// Names the calling thread for debuggers and `top -H` (at most 15 characters are kept).
void SetCurrentThreadName(const std::string& name);

// Blocks SIGPIPE for the process: a peer that goes away makes send() fail with EPIPE instead
// of ending the program.
void IgnoreBrokenPipes();

}  // namespace platform
