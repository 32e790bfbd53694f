// The rover's light and touch sensors: which inputs they are on, switching them on and off,
// the Interface B sampling (64-sample buffers read once a second, held for five silent
// seconds) and the scaling of the RCX readings.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "rover/IfbDriver.h"
#include "rover/RoverAlerts.h"
#include "rover/RoverState.h"

namespace rover {

inline constexpr char kNoLegoInterface[] = "No LEGO interface!";
inline constexpr char kSensorsLocalOnly[] = "You can set up the sensors in local mode only!";
inline constexpr char kSelectDifferentPorts[] =
    "Please select different ports for the two sensors!";
inline constexpr int kMaxLightLevel = 14;

// Light value of a 10-bit Interface B input value: 10000 up to 387, 0 at 1023, linear between.
int LightTableValue(int raw);

// One kind of sample gathered over a second (mode 0 adds, mode 1 takes the result).
class SampleBuffer {
public:
    void Add(int sample);
    // The mean (light) or the majority (touch) of the counted samples; without samples the
    // last result for five more periods, then 0.
    int TakeResult(bool majority);

private:
    std::array<int, 64> samples_{};
    int count_ = 0;
    int last_ = 0;
    int hold_ = 5;
};

class Sensors {
public:
    Sensors(RoverState& state, platform::Clock& clock) : state_(state), clock_(clock) {}

    void SetAlerts(RoverAlerts alerts) { alerts_ = std::move(alerts); }
    // Configures the RCX inputs (sensors-configured = 0, then RcxConfigureSensors).
    void SetRcxReconfigure(std::function<void()> fn) { reconfigureRcx_ = std::move(fn); }
    void SetEarthSite(bool earthSite) { earthSite_ = earthSite; }

    int LightInput() const { return lightInput_; }
    int TouchInput() const { return touchInput_; }
    void SetInputs(int light, int touch) { lightInput_ = light, touchInput_ = touch; }

    // Sample handling of one decoded frame (mode 0 of both samplers).
    void AddFrame(const InputReadings& inputs);
    // Mode 1 of both samplers: the second's readings into the local SensorReadings.
    void TakeIfbReadings();
    // Interface B, once per wall-clock second while sensors are on (called every tick).
    void IfbSensorTick(IfbDriver& ifb, const MoveRecord& outputs);
    // RCX, every fourth tick right after the poll stored the raw readings.
    void RcxSensorTick();

    // The sensor panel's on and off (local).
    void SensorsOn();
    void SensorsOff();

    // The Setup Sensors dialog's lists and shown values.
    struct SetupChoices {
        std::vector<int> light, touch;
        int shownLight = 0, shownTouch = 0;
    };
    // Nothing when the dialog may not open (its message has been shown).
    std::optional<SetupChoices> OpenSetup(int localMode);
    // The OK check: the message to show, or nothing when the choice is accepted.
    static std::optional<std::string> CheckSetup(int light, int touch);
    // After OK: store the inputs, switch on when one is usable, reset the readings.
    void ApplySetup(int light, int touch);

private:
    bool Usable(int input) const;

    RoverState& state_;
    platform::Clock& clock_;
    RoverAlerts alerts_;
    std::function<void()> reconfigureRcx_;
    bool earthSite_ = false;
    int lightInput_ = 0, touchInput_ = 0;
    SampleBuffer light_, touch_;
    std::time_t lastSecond_ = 0;
};

}  // namespace rover
