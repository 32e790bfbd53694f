// The thread that serves a simulated device's pty.
#include "sim/PtyDevice.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Thread.h"

namespace sim {
namespace {
constexpr int kPollMs = 5;
}

PtyDevice::~PtyDevice() {
    StopDevice();
}

bool PtyDevice::Start(const char* threadName) {
    pty_ = platform::Pty::Open();
    if (!pty_) return false;
    std::string name = threadName;
    // The name is copied into the lambda, so the thread does not depend on the caller's threadName
    // pointer staying valid.
    thread_ = std::thread([this, name] {
        platform::SetCurrentThreadName(name);
        Run();
    });
    return true;
}

void PtyDevice::StopDevice() {
    // Run checks stop_ on every pass, so the thread ends within one poll period plus whatever
    // handler is running. A second call does nothing, because the thread is no longer joinable
    // after the first join.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void PtyDevice::Send(const std::uint8_t* data, std::size_t size) {
    // Nothing goes out before the program's first bytes arrive or after a hang-up. A failed or
    // zero-length write drops whatever was left.
    if (!pty_ || !attached_) return;
    while (size > 0) {
        const ssize_t n = ::write(pty_->MasterFd(), data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void PtyDevice::Run() {
    std::uint8_t buf[512];
    while (!stop_) {
        pollfd p{pty_->MasterFd(), POLLIN, 0};
        const int r = ::poll(&p, 1, kPollMs);
        bool hangUp = false;
        if (r > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(pty_->MasterFd(), buf, sizeof buf);
            if (n > 0) {
                attached_ = true;
                OnBytes(buf, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EIO) {
                hangUp = true;
            }
        } else if (r > 0 && (p.revents & POLLHUP)) {
            hangUp = true;
        }
        if (hangUp) {
            // OnHangUp runs only for a session that actually sent bytes, so a run of hang-up
            // reports triggers it once.
            if (attached_) OnHangUp();
            attached_ = false;
            // Nobody has the slave open: poll() reports the hang-up at once, so wait here.
            ::usleep(kPollMs * 1000);
            continue;
        }
        OnIdle();
    }
}

}  // namespace sim
