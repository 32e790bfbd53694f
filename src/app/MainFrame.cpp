// AppHost services of the frame.
#include "app/MainFrame.h"

#include "core/OperatorLog.h"

namespace app {

MainFrame::MainFrame(platform::EventLoop& loop, platform::Ui& ui, platform::Shell& shell,
                     core::ControlView& view)
    : loop_(loop), ui_(ui), shell_(shell), view_(view) {}

void MainFrame::OpenUrl(const std::string& urlOrPath) {
    urlLock_.acquire();
    pendingUrl_ = urlOrPath;
    loop_.Post([this] {
        std::string url = pendingUrl_;
        if (!shell_.Open(url)) ShowUserMessage(4, url);
        urlLock_.release();
    });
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
