// An event loop driven by its clock: timers fire as the clock passes their due time, so tests
// step the program through time exactly. Watched descriptors are polled; posted tasks run in
// order. Run() makes it a complete loop over any Clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/EventLoop.h"

namespace platform {

class ManualEventLoop final : public EventLoop {
public:
    explicit ManualEventLoop(Clock& clock);
    ~ManualEventLoop() override;

    WatchId Watch(int fd, IoEvent event, std::function<void(int)> fn) override;
    void Unwatch(WatchId id) override;
    bool StartTimer(int id, int periodMs, Task fn) override;
    void StopTimer(int id) override;
    bool IsTimerRunning(int id) const override;
    void Post(Task fn) override;
    bool IsLoopThread() const override;
    int Run() override;
    void Quit(int exitCode = 0) override;

    // One pass: posted tasks, ready descriptors (waiting up to waitMs), due timers.
    void RunOnce(int waitMs = 0);
    // For a ManualClock: advances it in timer-sized steps, firing each timer as it falls due.
    void AdvanceMs(ManualClock& clock, std::int64_t ms);
    // Refuse timers from now on (to test the "no timer" path).
    void RefuseTimers(bool refuse) { refuseTimers_ = refuse; }
    bool QuitRequested() const { return quit_; }
    int ExitCode() const { return exitCode_; }

private:
    struct Timer {
        int periodMs;
        std::int64_t dueMs;
        Task fn;
    };
    struct Watcher {
        int fd;
        IoEvent event;
        std::function<void(int)> fn;
    };
    void RunPosted();
    void FireDueTimers();
    void PollWatches(int waitMs);

    Clock& clock_;
    std::thread::id loopThread_;
    std::map<int, Timer> timers_;
    std::map<WatchId, Watcher> watches_;
    WatchId nextWatch_ = 1;
    mutable std::mutex mutex_;
    std::deque<Task> queue_;
    std::atomic<bool> quit_{false};
    bool stopped_ = false;
    bool refuseTimers_ = false;
    std::atomic<int> exitCode_{0};
    int wakePipe_[2] = {-1, -1};
};

}  // namespace platform
