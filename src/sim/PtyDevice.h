// A simulated serial device on the master side of a pty, served by a thread of its own: bytes
// from the program arrive in OnBytes, and OnIdle runs between reads to stream or time things.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Pty.h"

namespace sim {

class PtyDevice {
public:
    virtual ~PtyDevice();
    // Opens the pty and starts the thread; false when no pty is available.
    bool Start(const char* threadName);
    void StopDevice();
    // The device file the program opens.
    std::string DevicePath() const { return pty_ ? pty_->SlavePath() : std::string(); }

protected:
    virtual void OnBytes(const std::uint8_t* data, std::size_t size) = 0;
    virtual void OnIdle() {}
    // The program closed its side: whatever it set up is gone.
    virtual void OnHangUp() {}
    // Sends to the program; bytes that do not fit (nobody reads) are dropped.
    void Send(const std::uint8_t* data, std::size_t size);
    void Send(const std::vector<std::uint8_t>& bytes) { Send(bytes.data(), bytes.size()); }
    bool ProgramAttached() const { return attached_; }

private:
    void Run();

    std::unique_ptr<platform::Pty> pty_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool attached_ = false;
};

}  // namespace sim
