// WAV playback through Qt Multimedia (silent when the build has none).
#pragma once

#include <memory>

#include "platform/Sound.h"

class QSoundEffect;

namespace platform::qt {

class QtSound final : public Sound {
public:
    QtSound();
    ~QtSound() override;
    bool Play(const std::string& path, bool async = true) override;
    void Stop() override;

private:
    std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace platform::qt
