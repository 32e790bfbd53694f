// Clock-driven event loop for tests and tools.
#include "platform/ManualEventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace platform {

ManualEventLoop::ManualEventLoop(Clock& clock)
    : clock_(clock), loopThread_(std::this_thread::get_id()) {
    // If the pipe cannot be made, both ends stay -1: the loop still works, but Post and Quit
    // cannot cut a blocking poll short, so Run notices them only after its wait ends.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

ManualEventLoop::~ManualEventLoop() {
    {
        std::lock_guard lock(mutex_);
        // Clearing the queue under the lock destroys the queued tasks, which breaks
        // InvokeAndWait's promises so their waiters get false; stopped_ makes later Posts drop
        // their tasks the same way.
        stopped_ = true;
        queue_.clear();
    }
    if (wakePipe_[0] >= 0) ::close(wakePipe_[0]);
    if (wakePipe_[1] >= 0) ::close(wakePipe_[1]);
}

EventLoop::WatchId ManualEventLoop::Watch(int fd, IoEvent event, std::function<void(int)> fn) {
    // Ids start at 1, which keeps 0 free as PollWatches' marker for the wake pipe.
    WatchId id = nextWatch_++;
    watches_[id] = Watcher{fd, event, std::move(fn)};
    return id;
}

void ManualEventLoop::Unwatch(WatchId id) {
    watches_.erase(id);
}

bool ManualEventLoop::StartTimer(int id, int periodMs, Task fn) {
    // A zero period would keep the timer due at the current time, so AdvanceMs could never move
    // the clock. Restarting an id replaces its timer, and the first firing is one period from now.
    if (refuseTimers_ || periodMs <= 0) return false;
    timers_[id] = Timer{periodMs, clock_.NowMs() + periodMs, std::move(fn)};
    return true;
}

void ManualEventLoop::StopTimer(int id) {
    timers_.erase(id);
}

bool ManualEventLoop::IsTimerRunning(int id) const {
    return timers_.count(id) != 0;
}

void ManualEventLoop::Post(Task fn) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        queue_.push_back(std::move(fn));
    }
    // The byte only ends a blocking poll; a failed write is ignored because a full pipe already
    // wakes it.
    if (wakePipe_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
    }
}

bool ManualEventLoop::IsLoopThread() const {
    return std::this_thread::get_id() == loopThread_;
}

void ManualEventLoop::RunPosted() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping lets tasks run without the lock held, so they may Post; those new tasks wait
        // for the next pass.
        batch.swap(queue_);
    }
    for (auto& task : batch) task();
}

void ManualEventLoop::FireDueTimers() {
    const std::int64_t now = clock_.NowMs();
    std::vector<int> due;
    for (auto& [id, t] : timers_)
        if (t.dueMs <= now) due.push_back(id);
    for (int id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end() || it->second.dueMs > now) continue;  // stopped or restarted
        // A clock that skipped several periods fires the timer once and reschedules from now: with
        // period 100, due 1000 and now 1350, 1100 is still past, so the next due time becomes
        // 1450.
        it->second.dueMs += it->second.periodMs;
        if (it->second.dueMs <= now) it->second.dueMs = now + it->second.periodMs;
        Task fn = it->second.fn;  // the task may stop or restart its own timer
        fn();
    }
}

void ManualEventLoop::PollWatches(int waitMs) {
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    if (wakePipe_[0] >= 0) {
        fds.push_back({wakePipe_[0], POLLIN, 0});
        ids.push_back(0);
    }
    for (auto& [id, w] : watches_) {
        fds.push_back(
            {w.fd, static_cast<short>(w.event == IoEvent::Readable ? POLLIN : POLLOUT), 0});
        ids.push_back(id);
    }
    if (fds.empty()) return;
    // Errors and time-outs dispatch nothing.
    if (::poll(fds.data(), fds.size(), waitMs) <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        if (ids[i] == 0) {
            char buf[64];
            // The pipe is drained completely because poll is level-triggered and would otherwise
            // report it ready again at once.
            while (::read(wakePipe_[0], buf, sizeof buf) > 0) {
            }
            continue;
        }
        // The id is looked up again because an earlier callback in this pass may have unwatched
        // it; fn is copied so the callback may unwatch itself.
        auto it = watches_.find(ids[i]);
        if (it != watches_.end()) {
            auto fn = it->second.fn;
            fn(fds[i].fd);
        }
    }
}

void ManualEventLoop::RunOnce(int waitMs) {
    // Running posted tasks after the poll as well lets tasks queued by descriptor callbacks run
    // before the timers.
    RunPosted();
    PollWatches(waitMs);
    RunPosted();
    FireDueTimers();
}

void ManualEventLoop::AdvanceMs(ManualClock& clock, std::int64_t ms) {
    // From 0 with a 100 ms timer, advancing 250 steps the clock to 100, 200 and 250, firing the
    // timer twice.
    const std::int64_t end = clock.NowMs() + ms;
    while (!quit_) {
        RunPosted();
        PollWatches(0);
        std::int64_t next = end;
        for (auto& [id, t] : timers_) next = std::min(next, t.dueMs);
        // The clock only moves forward; an overdue timer fires at the current time.
        if (next > clock.NowMs()) clock.SetMs(next);
        FireDueTimers();
        RunPosted();
        if (clock.NowMs() >= end) break;
    }
}

int ManualEventLoop::Run() {
    // The loop thread becomes whichever thread calls Run, not the constructor's.
    loopThread_ = std::this_thread::get_id();
    while (!quit_) {
        int wait = 50;
        const std::int64_t now = clock_.NowMs();
        for (auto& [id, t] : timers_)
            wait = static_cast<int>(std::clamp<std::int64_t>(t.dueMs - now, 0, wait));
        RunOnce(wait);
    }
    // Tasks already queued when Quit was seen still run once.
    RunPosted();
    return exitCode_;
}

void ManualEventLoop::Quit(int exitCode) {
    exitCode_ = exitCode;
    quit_ = true;
    if (wakePipe_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
    }
}

}  // namespace platform
