// Pseudo-terminals for the simulated serial devices.
#include "platform/Pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::unique_ptr<Pty> Pty::Open() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Raw from the start: no echo or line editing may touch a byte before the program opens
    // the slave and sets its own mode.
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<Pty>(new Pty(fd, name));
}

Pty::~Pty() {
    ::close(master_);
}

}  // namespace platform
