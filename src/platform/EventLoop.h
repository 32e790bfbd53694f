// The one user-interface thread's loop: timers, watched descriptors and tasks posted from any
// thread all run here, one at a time.
#pragma once

#include <functional>

namespace platform {

enum class IoEvent { Readable = 1, Writable = 2 };

class EventLoop {
public:
    using Task = std::function<void()>;
    using WatchId = int;

    virtual ~EventLoop() = default;

    // Calls fn on the loop's thread whenever fd has the event. Level-triggered: only the side
    // that reads a descriptor may watch it. Returns an id for Unwatch, or -1.
    virtual WatchId Watch(int fd, IoEvent event, std::function<void(int fd)> fn) = 0;
    virtual void Unwatch(WatchId id) = 0;

    // Starts (or restarts) the periodic timer with this id. Returns false when refused.
    virtual bool StartTimer(int id, int periodMs, Task fn) = 0;
    virtual void StopTimer(int id) = 0;
    virtual bool IsTimerRunning(int id) const = 0;

    // Queues fn to run on the loop's thread. Safe from any thread.
    virtual void Post(Task fn) = 0;
    // Runs fn on the loop's thread and returns when it has run. From the loop's own thread it
    // runs fn at once. Returns false (fn not run) when the loop has stopped: a loop drops the
    // tasks it will never run, and a dropped task lets its waiter go.
    bool InvokeAndWait(const Task& fn);
    virtual bool IsLoopThread() const = 0;

    // Runs until Quit; returns the exit code given to Quit.
    virtual int Run() = 0;
    virtual void Quit(int exitCode = 0) = 0;
};

}  // namespace platform
