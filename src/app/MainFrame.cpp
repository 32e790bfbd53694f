// AppHost services of the frame.
#include "app/MainFrame.h"

#include <memory>

#include "core/OperatorLog.h"

namespace app {

MainFrame::MainFrame(platform::EventLoop& loop, platform::Ui& ui, platform::Shell& shell,
                     core::ControlView& view)
    : loop_(loop), ui_(ui), shell_(shell), view_(view) {}

void MainFrame::OpenUrl(const std::string& urlOrPath) {
    auto carryOut = [this](const std::string& url) {
        if (!shell_.Open(url)) ShowUserMessage(4, url);
    };
    // On the main thread the request is carried out at once: waiting there for the lock would
    // wait for the very thread that releases it.
    if (loop_.IsLoopThread()) {
        carryOut(urlOrPath);
        return;
    }
    // One request at a time; the lock is released when the request has been carried out, or
    // dropped because the loop stopped, so no caller can wait for ever.
    urlLock_.acquire();
    std::shared_ptr<void> release(nullptr, [this](void*) { urlLock_.release(); });
    loop_.Post([carryOut, url = urlOrPath, release] { carryOut(url); });
}

void MainFrame::ShowUserMessage(int code, const std::string& extra) {
    if (code == 0) return;
    ui_.MessageBox({core::UserMessageText(code, extra), core::UserMessageCaption(code),
                    platform::Buttons::Ok, platform::Icon::Information, std::nullopt});
}

void MainFrame::ShowGui() {
    loop_.Post([this] { view_.Show(); });
    SetGuiVisible(true);
    // The tray's first item names what it will do next.
    if (trayText_) trayText_("&Hide SP GUI");
}

void MainFrame::HideGui() {
    loop_.Post([this] { view_.Hide(); });
    SetGuiVisible(false);
    if (trayText_) trayText_("&Show SP GUI");
}

bool MainFrame::IsGuiVisible() const {
    std::lock_guard lock(guiMutex_);
    return guiVisible_;
}

void MainFrame::SetGuiVisible(bool visible) {
    std::lock_guard lock(guiMutex_);
    guiVisible_ = visible;
}

void MainFrame::OpenConfiguration() {
    core::Log().Write("The configuration dialog is not part of this build.");
}

void MainFrame::Quit() {
    if (quit_) quit_();
}

}  // namespace app
