// Time as the program sees it: whole wall-clock seconds for moves, sessions and the queue,
// milliseconds for grabs and retries. Tests use ManualClock so no timing rule needs real sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since the epoch.
    virtual std::time_t NowSeconds() const = 0;
    // Wall-clock milliseconds since the epoch.
    virtual std::int64_t NowMs() const = 0;
    virtual void SleepMs(int ms) = 0;
};

class SystemClock final : public Clock {
public:
    std::time_t NowSeconds() const override;
    std::int64_t NowMs() const override;
    void SleepMs(int ms) override;
};

// A clock that moves only when told to; SleepMs advances it instead of waiting.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 1'000'000'000'000) : nowMs_(startMs) {}
    std::time_t NowSeconds() const override { return static_cast<std::time_t>(nowMs_ / 1000); }
    std::int64_t NowMs() const override { return nowMs_; }
    void SleepMs(int ms) override { nowMs_ += ms; }
    void AdvanceMs(std::int64_t ms) { nowMs_ += ms; }
    void SetMs(std::int64_t ms) { nowMs_ = ms; }

private:
    std::atomic<std::int64_t> nowMs_;
};

}  // namespace platform
