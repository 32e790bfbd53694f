// flock-based single-instance guard.
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

InstanceLock::~InstanceLock() {
    Release();
}

// Releases any earlier lock first, so a repeated call never leaks a descriptor.
InstanceLock::Result InstanceLock::Acquire(const std::string& profilePath) {
    Release();
    lockPath_ = profilePath + ".lock";
    fd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return Result::Failed;
    // LOCK_NB makes a lock held through another descriptor fail at once with EWOULDBLOCK; on
    // success fd_ stays open, because closing it would drop the lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::Acquired;
    // errno is read here because close can change it.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return held ? Result::HeldElsewhere : Result::Failed;
}

void InstanceLock::Release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
