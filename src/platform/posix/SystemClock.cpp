// The real clock.
#include <chrono>
#include <thread>

#include "platform/Clock.h"

namespace platform {

std::time_t SystemClock::NowSeconds() const {
    return std::time(nullptr);
}

// Wall-clock milliseconds since the Unix epoch; unlike steady_clock, this jumps when the system
// time is changed.
std::int64_t SystemClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms) {
    // Zero or negative durations return at once.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
