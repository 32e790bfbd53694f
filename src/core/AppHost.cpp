// The AppHost pointer and the user-message table.
#include "core/AppHost.h"

#include <atomic>

namespace core {
namespace {
// Atomic, so a pointer stored on the main thread is seen by the other threads that call
// TheAppHost.
std::atomic<AppHost*> host{nullptr};
}

AppHost* TheAppHost() {
    return host.load();
}
void SetAppHost(AppHost* h) {
    host.store(h);
}

std::string UserMessageCaption(int code) {
    // For example, code 4 gives "SandPiper User Message #4".
    return "SandPiper User Message #" + std::to_string(code);
}

// Only the listed codes have text; every other code, including 0, yields an empty string. extra is
// used only by codes 4 and 11. For code 4 with "a.txt" the result is "Could not open document:
// a.txt"; code 11 puts no space after the colon.
std::string UserMessageText(int code, const std::string& extra) {
    switch (code) {
        case 2:
            return "Another copy of the Sand Piper Software is already running.";
        case 4:
            return "Could not open document: " + extra;
        case 6:
            return "Error starting the Sand Piper Software. Reinstall Sand Piper Software.";
        case 11:
            return "Debug message:" + extra;
        case 19:
            return "Sand Piper Software has encountered a network error. Restart your computer "
                   "and try again.";
        case 22:
            return "Unable to write to file. Make sure you have enough space on your hard drive.";
        case 28:
            return "No CD-ROM found on your system.";
        default:
            return {};
    }
}

}  // namespace core
