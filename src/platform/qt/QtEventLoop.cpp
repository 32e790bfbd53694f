// Qt event loop adapter.
#include "platform/qt/QtEventLoop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>

namespace platform::qt {

// Tasks from other threads wake the loop through an eventfd rather than through Qt's own
// cross-thread posting, so that every hand-over between threads is one this program can see
// (and the thread sanitizer can check).
QtEventLoop::QtEventLoop()
    : loopThread_(std::this_thread::get_id()), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // The notifier fires on the loop thread whenever the eventfd counter is non-zero.
    wake_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
    QObject::connect(wake_.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t count;
        // Reading resets the counter to zero, so the notifier stops firing for wakeups already
        // handled; on a non-blocking eventfd the read fails only when the counter is already zero.
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
        Drain();
    });
}

// Stop runs first, dropping pending tasks and making later Posts return without queueing.
QtEventLoop::~QtEventLoop() {
    Stop();
    wake_.reset();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Each watch gets its own notifier, and its callback receives the descriptor it watched; ids count
// up from 1.
EventLoop::WatchId QtEventLoop::Watch(int fd, IoEvent event, std::function<void(int)> fn) {
    auto type = event == IoEvent::Readable ? QSocketNotifier::Read : QSocketNotifier::Write;
    auto notifier = std::make_unique<QSocketNotifier>(fd, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, this,
                     [fn = std::move(fn), fd] { fn(fd); });
    WatchId id = nextWatch_++;
    watches_[id] = std::move(notifier);
    return id;
}

void QtEventLoop::Unwatch(WatchId id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    it->second->setEnabled(false);
    // The notifier may be the one whose signal is running now: delete it later.
    it->second.release()->deleteLater();
    watches_.erase(it);
}

// Reusing an id restarts that timer with the new period and task, and disconnect drops the old
// task so both never fire. A period of zero or less returns false and leaves an existing timer
// untouched.
bool QtEventLoop::StartTimer(int id, int periodMs, Task fn) {
    if (periodMs <= 0) return false;
    auto& timer = timers_[id];
    if (timer) {
        timer->stop();
        timer->disconnect();
    } else {
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(timer.get(), &QTimer::timeout, this, std::move(fn));
    timer->start(periodMs);
    return timer->isActive();
}

void QtEventLoop::StopTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

bool QtEventLoop::IsTimerRunning(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

// Callable from any thread. Only the first Post after a drain writes to the eventfd, because
// drainQueued_ stays true until Drain finds the queue empty; after Stop, tasks are dropped
// silently.
void QtEventLoop::Post(Task fn) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        queue_.push_back(std::move(fn));
        if (drainQueued_) return;
        drainQueued_ = true;
    }
    // The write runs outside the lock and adds one to the eventfd counter.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Runs tasks one at a time with the lock released, so a task may Post more work and this pass
// picks it up. drainQueued_ is cleared only when the queue is seen empty under the lock, so a Post
// racing with the end is either run here or writes a fresh wakeup.
void QtEventLoop::Drain() {
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                drainQueued_ = false;
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

bool QtEventLoop::IsLoopThread() const {
    return std::this_thread::get_id() == loopThread_;
}

int QtEventLoop::Run() {
    int code = QCoreApplication::exec();
    Stop();
    return code;
}

// From another thread the exit runs as a posted task on the loop thread.
void QtEventLoop::Quit(int exitCode) {
    if (IsLoopThread()) {
        QCoreApplication::exit(exitCode);
        return;
    }
    Post([exitCode] { QCoreApplication::exit(exitCode); });
}

// Queued tasks are swapped out under the lock and destroyed after it is released, when dropped
// goes out of scope.
void QtEventLoop::Stop() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        dropped.swap(queue_);
    }
    // Destroying the tasks breaks the promises of waiting workers.
}

}  // namespace platform::qt
