// The Qt loop: tasks from workers run on the main thread, and a worker waiting on a loop that
// has stopped is let go instead of hanging.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "platform/qt/QtEventLoop.h"

namespace {

TEST(QtEventLoop, WorkersReachTheMainThreadAndAreReleasedAtStop) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication qapp(argc, argv);
    platform::qt::QtEventLoop loop;

    std::thread::id ranOn;
    bool first = false, late = true;
    std::thread worker([&] {
        first = loop.InvokeAndWait([&] { ranOn = std::this_thread::get_id(); });
        loop.Quit(0);
    });
    int timerTicks = 0;
    loop.StartTimer(17, 10, [&] { ++timerTicks; });
    EXPECT_EQ(loop.Run(), 0);
    worker.join();
    EXPECT_TRUE(first);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // After the loop has stopped, a worker's request fails at once.
    std::thread lateWorker([&] { late = loop.InvokeAndWait([] {}); });
    lateWorker.join();
    EXPECT_FALSE(late);
}

}  // namespace
