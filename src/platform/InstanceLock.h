// One running copy per profile: an exclusive flock on "<profile>.lock", released when the
// process ends however it ends.
#pragma once

#include <string>

namespace platform {

class InstanceLock {
public:
    enum class Result { Acquired, HeldElsewhere, Failed };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire(const std::string& profilePath);
    void Release();
    const std::string& LockPath() const { return lockPath_; }

private:
    int fd_ = -1;
    std::string lockPath_;
};

}  // namespace platform
