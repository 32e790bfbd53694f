// The simulator's own record of what it received and where the rover went, a text file under
// the installation's TEMP folder, so that a person or a test can follow the simulated world.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace sim {

class SimLog {
public:
    SimLog() = default;
    ~SimLog();
    SimLog(const SimLog&) = delete;
    SimLog& operator=(const SimLog&) = delete;

    bool Open(const std::string& path);
    void Line(const std::string& text);
    // The label and the bytes in hex: "ifb rx 00 b7 01 ...".
    void Bytes(const std::string& label, const std::uint8_t* data, std::size_t size);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace sim
