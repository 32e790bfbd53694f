// Sensor sampling, scaling and setup.
#include "rover/Sensors.h"

#include <algorithm>

namespace rover {
namespace {
// Pause between polling the box and taking the second's readings in IfbSensorTick, so the frames
// of this poll can reach the buffers first.
constexpr int kSensorPauseMs = 32;
}

int LightTableValue(int raw) {
    // The raw value is shifted so 387 maps to 0 and 1023 to 636, then inverted and scaled; for
    // example raw 705 gives i = 318 and 10000 * 318 / 636 = 5000, and anything at or below 387
    // gives 10000.
    const int i = std::clamp(raw - 387, 0, 636);
    return 10000 * (636 - i) / 636;
}

void SampleBuffer::Add(int sample) {
    // At most 63 samples count; later ones overwrite the last slot.
    samples_[count_] = sample;
    if (count_ < 63) ++count_;
}

int SampleBuffer::TakeResult(bool majority) {
    int result;
    if (count_ > 0) {
        long sum = 0;
        for (int i = 0; i < count_; ++i) sum += samples_[i];
        // Touch takes a strict majority, so a tie gives 0 (4 samples summing to 2: 2 > 2 is
        // false); light takes the integer mean, truncated toward zero.
        result = majority ? (sum > count_ / 2 ? 1 : 0) : static_cast<int>(sum / count_);
        last_ = result;
        hold_ = 5;
    } else {
        // Each empty period counts hold_ down, so after a result (hold_ = 5) five empty periods
        // return last_ and the sixth returns 0; hold_ keeps falling below zero after that.
        result = hold_ > 0 ? last_ : 0;
        --hold_;
    }
    // The count and slots are cleared so the next period starts with no samples.
    count_ = 0;
    samples_.fill(0);
    return result;
}

void Sensors::AddFrame(const InputReadings& inputs) {
    const int l = lightInput_, t = touchInput_;
    // A light sensor only gives a value on inputs 5..8, and any other setting adds a 0 sample;
    // touch counts as pressed when the input's state bit is 0.
    light_.Add(l >= 5 && l <= 8 ? LightTableValue(inputs[l - 1].value) : 0);
    touch_.Add(t >= 1 && t <= 8 ? (inputs[t - 1].state == 0 ? 1 : 0) : 0);
}

void Sensors::TakeIfbReadings() {
    SensorReadings& s = state_.sensors.Local();
    const int lightResult = light_.TakeResult(false);
    const int touchResult = touch_.TakeResult(true);
    if (lightInput_ >= 1 && lightInput_ <= 8)
        s.light = std::clamp(lightResult / 100 / 6, 0, kMaxLightLevel);
    if (touchInput_ >= 1 && touchInput_ <= 8) s.touch = std::clamp(touchResult, 0, 1);
}

void Sensors::IfbSensorTick(IfbDriver& ifb, const MoveRecord& outputs) {
    if (earthSite_ || state_.interfaceKind != InterfaceKind::InterfaceB ||
        !state_.sensors.Local().sensorsOn)
        return;
    const std::time_t now = clock_.NowSeconds();
    // The tick runs far more often than once a second; this gate makes the poll and the take
    // happen once per wall-clock second.
    if (now == lastSecond_) return;
    lastSecond_ = now;
    // The running move's powers go along with the poll, and each decoded frame is added to both
    // buffers.
    ifb.IfbPollSensors(outputs, [this](const InputReadings& r) { AddFrame(r); });
    clock_.SleepMs(kSensorPauseMs);
    TakeIfbReadings();
}

void Sensors::RcxSensorTick() {
    SensorReadings& s = state_.sensors.Local();
    if (earthSite_ || !s.sensorsOn) return;
    // The RCX poll stores the raw light reading, which is scaled here; for example 60 becomes 10,
    // and anything above 89 is clamped to 14.
    s.light = std::clamp(s.light / 6, 0, kMaxLightLevel);
    s.touch = std::clamp(s.touch, 0, 1);
}

void Sensors::SensorsOn() {
    // Without an interface the sensors are left as they were and only the sound and message
    // appear.
    if (state_.interfaceKind == InterfaceKind::None) {
        alerts_.Ouch();
        alerts_.Show(kNoLegoInterface);
        return;
    }
    SensorReadings& s = state_.sensors.Local();
    s.sensorsOn = 1, s.light = 0, s.touch = 0;
    // The RCX needs its inputs configured again each time the sensors are switched on.
    if (state_.interfaceKind == InterfaceKind::Rcx && reconfigureRcx_) reconfigureRcx_();
}

void Sensors::SensorsOff() {
    SensorReadings& s = state_.sensors.Local();
    s.sensorsOn = 0, s.light = 0, s.touch = 0;
}

bool Sensors::Usable(int input) const {
    if (state_.interfaceKind == InterfaceKind::InterfaceB) return input >= 1 && input <= 8;
    if (state_.interfaceKind == InterfaceKind::Rcx) return input >= 1 && input <= 3;
    return false;
}

std::optional<Sensors::SetupChoices> Sensors::OpenSetup(int localMode) {
    if (!localMode) {
        alerts_.Ouch();
        alerts_.Show(kSensorsLocalOnly);
        return std::nullopt;
    }
    if (state_.interfaceKind == InterfaceKind::None) {
        alerts_.Ouch();
        alerts_.Show(kNoLegoInterface);
        return std::nullopt;
    }
    SetupChoices c;
    if (state_.interfaceKind == InterfaceKind::InterfaceB) {
        c.light = {0, 5, 6, 7, 8};
        for (int i = 0; i <= 8; ++i) c.touch.push_back(i);
        // Interface B offers light only on 0 or 5..8, so a stored input below 5 is shown as 0 and
        // one above 8 as 8.
        c.shownLight = lightInput_ < 5 ? 0 : lightInput_ > 8 ? 8 : lightInput_;
    } else {
        c.light = c.touch = {0, 1, 2, 3};
        c.shownLight = std::clamp(lightInput_, 0, 3);
    }
    // The touch list ends at 8 for Interface B and at 3 for the RCX.
    c.shownTouch = std::clamp(touchInput_, 0, c.touch.back());
    return c;
}

std::optional<std::string> Sensors::CheckSetup(int light, int touch) {
    // Input 0 means no sensor, so both sensors may be 0 together.
    if (light != 0 && light == touch) return std::string(kSelectDifferentPorts);
    return std::nullopt;
}

void Sensors::ApplySetup(int light, int touch) {
    SetInputs(light, touch);
    SensorReadings& s = state_.sensors.Local();
    // The readings are reset in every case, but sensorsOn is only set here and is never cleared
    // when neither input is usable.
    if (Usable(light) || Usable(touch)) {
        s.sensorsOn = 1;
        if (state_.interfaceKind == InterfaceKind::Rcx && reconfigureRcx_) reconfigureRcx_();
    }
    s.light = 0, s.touch = 0;
}

}  // namespace rover
