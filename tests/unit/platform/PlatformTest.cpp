// Platform pieces the rest of the program leans on: the clock-driven loop, the instance lock,
// unattended answers, sockets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/InstanceLock.h"
#include "platform/ManualEventLoop.h"
#include "platform/Socket.h"
#include "platform/Ui.h"
#include "unit/FreshDir.h"

namespace {

TEST(ManualEventLoop, TimersFireAsTheClockPassesThem) {
    platform::ManualClock clock;
    platform::ManualEventLoop loop(clock);
    int fired = 0;
    // Timer 17 fires every 100 ms of the manual clock's time. StartTimer reports whether the timer
    // was set.
    ASSERT_TRUE(loop.StartTimer(17, 100, [&] { ++fired; }));
    // Over 1050 ms the timer falls due at 100, 200, and so on up to 1000, which makes ten firings.
    loop.AdvanceMs(clock, 1050);
    EXPECT_EQ(fired, 10);
    loop.StopTimer(17);
    loop.AdvanceMs(clock, 1000);
    EXPECT_EQ(fired, 10);
}

TEST(ManualEventLoop, InvokeAndWaitRunsOnTheLoopThread) {
    platform::SystemClock clock;
    platform::ManualEventLoop loop(clock);
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    // The worker blocks in InvokeAndWait until Run, on this thread, has executed the task. Quit(3)
    // then ends Run with that code.
    std::thread worker([&] {
        EXPECT_TRUE(loop.InvokeAndWait([&] { ranOn = std::this_thread::get_id(); }));
        done = true;
        loop.Quit(3);
    });
    EXPECT_EQ(loop.Run(), 3);
    // Joined only after Run returns, because the worker waits on the loop.
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(InstanceLock, OneHolderPerProfile) {
    const std::string dir = unit_testing::FreshDir("lock").string();
    platform::InstanceLock first, second, other;
    // Locks are per profile path: a second holder of a.ini is refused while b.ini is still free.
    EXPECT_EQ(first.Acquire(dir + "/a.ini"), platform::InstanceLock::Result::Acquired);
    EXPECT_EQ(second.Acquire(dir + "/a.ini"), platform::InstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(other.Acquire(dir + "/b.ini"), platform::InstanceLock::Result::Acquired);
    first.Release();
    // After Release, the same path can be taken again.
    EXPECT_EQ(second.Acquire(dir + "/a.ini"), platform::InstanceLock::Result::Acquired);
    // A path inside a directory that does not exist cannot be locked at all.
    EXPECT_EQ(platform::InstanceLock().Acquire(dir + "/missing/c.ini"),
              platform::InstanceLock::Result::Failed);
    std::filesystem::remove_all(dir);
}

TEST(Ui, UnattendedAnswersChangeNothing) {
    using platform::Answer;
    using platform::Buttons;
    struct Case {
        Buttons buttons;
        Answer answer;
    } cases[] = {{Buttons::Ok, Answer::Ok},
                 {Buttons::OkCancel, Answer::Cancel},
                 {Buttons::YesNo, Answer::No},
                 {Buttons::YesNoCancel, Answer::Cancel},
                 {Buttons::RetryCancel, Answer::Cancel},
                 {Buttons::AbortRetryIgnore, Answer::Abort}};
    // Each case gets a fresh log and UI, so the one-entry check covers just that call.
    for (const auto& c : cases) {
        std::vector<std::string> log;
        platform::HeadlessUi ui([&](const std::string& t) { log.push_back(t); });
        // With nobody to ask, the box returns the answer that starts nothing. It logs the caption
        // in brackets before the text.
        EXPECT_EQ(ui.MessageBox({"text", "cap", c.buttons, platform::Icon::None, {}}), c.answer);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "[cap] text");
    }
}

TEST(Socket, ListensAndTalksOnLoopback) {
    int error = 0;
    // Port 0 lets the system pick a port; LocalPort reports the one chosen.
    auto server = platform::Socket::Listen("127.0.0.1", 0, 4, &error);
    ASSERT_TRUE(server.IsValid()) << error;
    auto client = platform::Socket::Connect("127.0.0.1", server.LocalPort(), &error);
    ASSERT_TRUE(client.IsValid()) << error;
    std::string peer;
    auto accepted = server.Accept(&peer);
    ASSERT_TRUE(accepted.IsValid());
    EXPECT_EQ(peer, "127.0.0.1");
    ASSERT_TRUE(client.SendAll("ping", 4, 1000));
    ASSERT_EQ(accepted.WaitReadable(1000), 1);
    EXPECT_EQ(accepted.BytesAvailable(), 4);
    char buf[8] = {};
    EXPECT_EQ(accepted.Receive(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "ping");
    client.AbortiveClose();
    // After the client's abortive close the accepted side becomes readable, and Receive then
    // returns 0 or an error rather than data.
    EXPECT_EQ(accepted.WaitReadable(1000), 1);
    EXPECT_LE(accepted.Receive(buf, sizeof buf), 0);
}

}  // namespace
