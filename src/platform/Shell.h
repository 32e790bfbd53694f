// Opening web addresses and documents in the user's programs.
#pragma once

#include <string>

namespace platform {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a URL or a document with the desktop's handler. Returns false when nothing could
    // be started.
    virtual bool Open(const std::string& urlOrPath) = 0;
    // Starts the user's browser on the URL, detached from this process.
    virtual bool StartBrowser(const std::string& url) = 0;
};

// xdg-open and $BROWSER, started without a shell so that no text can become a command.
class PosixShell final : public Shell {
public:
    bool Open(const std::string& urlOrPath) override;
    bool StartBrowser(const std::string& url) override;
};

}  // namespace platform
