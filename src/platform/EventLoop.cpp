// Running a task on the loop's thread and waiting for it.
#include "platform/EventLoop.h"

#include <future>
#include <memory>

namespace platform {

bool EventLoop::InvokeAndWait(const Task& fn) {
    if (IsLoopThread()) {
        fn();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto result = done->get_future();
    // The task holds the only reference to the promise, so dropping the task breaks it.
    Post([fn, done = std::move(done)] {
        fn();
        done->set_value();
    });
    // A loop that has stopped, or stops with the task still queued, destroys the task; the
    // promise is then broken and the waiter gets false instead of waiting for ever.
    try {
        result.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

}  // namespace platform
