// The frame's services, reachable from every subsystem through one pointer: open a URL, show a
// numbered user message, show or hide the control window, open the configuration dialogs, quit.
#pragma once

#include <string>

namespace core {

class AppHost {
public:
    virtual ~AppHost() = default;

    // Carried out on the main thread, one request at a time; callable from any thread.
    virtual void OpenUrl(const std::string& urlOrPath) = 0;
    // Caption "SandPiper User Message #<code>"; code 0 shows nothing.
    virtual void ShowUserMessage(int code, const std::string& extra = {}) = 0;
    virtual void ShowGui() = 0;
    virtual void HideGui() = 0;
    virtual bool IsGuiVisible() const = 0;
    virtual void SetGuiVisible(bool visible) = 0;
    virtual void OpenConfiguration() = 0;
    // Asks the program to end through the orderly shutdown. Callable from any thread.
    virtual void Quit() = 0;
};

// The one AppHost of the process (set by the application before anything else runs).
AppHost* TheAppHost();
void SetAppHost(AppHost* host);

// The text of a user message code (empty for unknown codes), without the extra text.
std::string UserMessageText(int code, const std::string& extra);
std::string UserMessageCaption(int code);

}  // namespace core
