// A pseudo-terminal whose slave side stands in for a serial device: the simulated devices
// serve the master side, the program opens the slave's path like any port.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Pty {
public:
    // A raw-mode pty, or nullptr (errno kept) when the system has none to give.
    static std::unique_ptr<Pty> Open();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    Pty(int master, std::string slavePath) : master_(master), slavePath_(std::move(slavePath)) {}
    int master_;
    std::string slavePath_;
};

}  // namespace platform
