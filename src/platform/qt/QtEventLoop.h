// The event loop on Qt: QTimer per timer id, QSocketNotifier per watched descriptor, and a
// task queue drained on the loop's thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/EventLoop.h"

namespace platform::qt {

class QtEventLoop final : public QObject, public EventLoop {
    Q_OBJECT
public:
    // Must be created on the thread that runs the QCoreApplication.
    QtEventLoop();
    ~QtEventLoop() override;

    WatchId Watch(int fd, IoEvent event, std::function<void(int)> fn) override;
    void Unwatch(WatchId id) override;
    bool StartTimer(int id, int periodMs, Task fn) override;
    void StopTimer(int id) override;
    bool IsTimerRunning(int id) const override;
    void Post(Task fn) override;
    bool IsLoopThread() const override;
    int Run() override;
    void Quit(int exitCode = 0) override;

private:
    void Drain();
    void Stop();

    std::thread::id loopThread_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    std::map<WatchId, std::unique_ptr<QSocketNotifier>> watches_;
    WatchId nextWatch_ = 1;
    std::mutex mutex_;
    std::deque<Task> queue_;
    bool drainQueued_ = false;
    bool stopped_ = false;
    int wakeFd_ = -1;
    std::unique_ptr<QSocketNotifier> wake_;
};

}  // namespace platform::qt
