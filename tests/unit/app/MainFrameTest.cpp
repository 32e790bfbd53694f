// The frame's URL requests: carried out on the main thread one at a time, a failure shown as
// user message 4.
#include <gtest/gtest.h>

#include <thread>

#include "app/MainFrame.h"
#include "platform/ManualEventLoop.h"

namespace {

// Records each URL and the thread it arrived on; Open succeeds only for URLs that begin with
// "http" (rfind at position 0 tests the prefix), and StartBrowser goes through Open.
class RecordingShell final : public platform::Shell {
public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        onThread = std::this_thread::get_id();
        return url.rfind("http", 0) == 0;
    }
    bool StartBrowser(const std::string& url) override { return Open(url); }
    std::vector<std::string> opened;
    std::thread::id onThread;
};

TEST(MainFrame, UrlRequestsRunOnTheMainThreadAndFailuresAreShown) {
    platform::SystemClock clock;
    platform::ManualEventLoop loop(clock);
    platform::ScriptedUi ui;
    RecordingShell shell;
    core::HeadlessControlView view;
    app::MainFrame frame(loop, ui, shell, view);

    // Both requests are made from another thread, and the quit is posted after them; the checks
    // below show that both ran on the thread in loop.Run() and that only the path that does not
    // begin with "http" produced a box.
    std::thread worker([&] {
        frame.OpenUrl("http://127.0.0.1:8080/help_login.htm");
        frame.OpenUrl("/no/such/document.pdf");
        loop.Post([&] { loop.Quit(0); });
    });
    loop.Run();
    worker.join();

    EXPECT_EQ(shell.opened, (std::vector<std::string>{"http://127.0.0.1:8080/help_login.htm",
                                                      "/no/such/document.pdf"}));
    EXPECT_EQ(shell.onThread, std::this_thread::get_id());
    ASSERT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown()[0].caption, "SandPiper User Message #4");
    EXPECT_EQ(ui.Shown()[0].text, "Could not open document: /no/such/document.pdf");
}

}  // namespace
