// Thread naming and SIGPIPE handling.
#include "platform/Thread.h"

#include <pthread.h>

#include <csignal>

namespace platform {

void SetCurrentThreadName(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
