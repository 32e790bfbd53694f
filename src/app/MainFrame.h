// The frame: the AppHost of the program. It carries out URL requests one at a time on the
// main thread, shows numbered user messages, shows and hides the control window and ends the
// program.
#pragma once

#include <functional>
#include <mutex>
#include <semaphore>
#include <string>

#include "core/AppHost.h"
#include "core/ControlView.h"
#include "platform/EventLoop.h"
#include "platform/Shell.h"
#include "platform/Ui.h"

namespace app {

class MainFrame final : public core::AppHost {
public:
    MainFrame(platform::EventLoop& loop, platform::Ui& ui, platform::Shell& shell,
              core::ControlView& view);

    // Where Quit goes (the application's orderly shutdown).
    void SetQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }
    // Called with the new tray menu text of item 0 ("&Show SP GUI" / "&Hide SP GUI").
    void SetTrayTextHandler(std::function<void(const std::string&)> fn) {
        trayText_ = std::move(fn);
    }

    void OpenUrl(const std::string& urlOrPath) override;
    void ShowUserMessage(int code, const std::string& extra = {}) override;
    void ShowGui() override;
    void HideGui() override;
    bool IsGuiVisible() const override;
    void SetGuiVisible(bool visible) override;
    void OpenConfiguration() override;
    void Quit() override;

private:
    platform::EventLoop& loop_;
    platform::Ui& ui_;
    platform::Shell& shell_;
    core::ControlView& view_;
    std::function<void()> quit_;
    std::function<void(const std::string&)> trayText_;
    // The URL-request lock: one request at a time, released by the main thread when done.
    std::binary_semaphore urlLock_{1};
    mutable std::mutex guiMutex_;
    bool guiVisible_ = false;
};

}  // namespace app
