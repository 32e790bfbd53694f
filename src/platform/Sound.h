// WAV playback. Headless the program is silent.
#pragma once

#include <string>

namespace platform {

class Sound {
public:
    virtual ~Sound() = default;
    // Plays the WAV file; asynchronously returns at once. Returns false when it cannot play.
    virtual bool Play(const std::string& path, bool async = true) = 0;
    virtual void Stop() = 0;
};

class SilentSound final : public Sound {
public:
    bool Play(const std::string&, bool) override { return false; }
    void Stop() override {}
};

}  // namespace platform
