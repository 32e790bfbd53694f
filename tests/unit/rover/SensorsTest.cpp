// Sensor arithmetic: the light table, sample means and majorities, holding, RCX scaling and
// the setup dialog's rules.
#include <gtest/gtest.h>

#include "rover/Sensors.h"

namespace rover {
namespace {

// Builds readings with one input set, numbered from 1, and every other input zero.
InputReadings WithInput(int input, int value, int state = 1) {
    InputReadings r{};
    r[input - 1] = {value, state};
    return r;
}

class SensorsTest : public ::testing::Test {
protected:
    // By default the sensors work against Interface B with sensors on; a test may change either.
    SensorsTest() : sensors(state, clock) {
        state.interfaceKind = InterfaceKind::InterfaceB;
        state.sensors.Local().sensorsOn = 1;
        sensors.SetAlerts({&ui, {}});
    }
    platform::ManualClock clock;
    platform::ScriptedUi ui;
    RoverState state;
    Sensors sensors;
};

TEST_F(SensorsTest, LightTable) {
    const int cases[][2] = {{0, 10000}, {387, 10000}, {700, 5078},
                            {1023, 0},  {5000, 0},    {-3, 10000}};
    // Raw values up to 387 map to 10000, and 1023 maps to 0. Values outside 0 to 1023 give the
    // same result as the nearest end.
    for (const auto& c : cases) EXPECT_EQ(LightTableValue(c[0]), c[1]) << c[0];
}

TEST_F(SensorsTest, LightMeanOfOneSecond) {
    sensors.SetInputs(6, 0);
    for (int raw : {300, 700, 1023}) sensors.AddFrame(WithInput(6, raw));
    sensors.TakeIfbReadings();
    // The table is applied before averaging: 10000, 5078 and 0 average to 5026.
    EXPECT_EQ(state.sensors.Local().light, 8);  // mean 5026
}

TEST_F(SensorsTest, LightOnAnInputWithoutLightReadingsIsZero) {
    sensors.SetInputs(3, 0);
    sensors.AddFrame(WithInput(3, 400));
    sensors.TakeIfbReadings();
    // A raw value on input 3 yields no light reading, so light stays 0.
    EXPECT_EQ(state.sensors.Local().light, 0);
}

TEST_F(SensorsTest, TouchMajority) {
    const struct {
        std::vector<int> pressed;
        int touch;
    } cases[] = {{{1, 1, 0, 0}, 0}, {{1, 1, 0}, 1}, {{0}, 0}, {{1}, 1}};
    sensors.SetInputs(0, 2);
    for (const auto& c : cases) {
        // A state of 0 marks a pressed touch sensor.
        for (int p : c.pressed) sensors.AddFrame(WithInput(2, 0, p ? 0 : 1));
        sensors.TakeIfbReadings();
        EXPECT_EQ(state.sensors.Local().touch, c.touch);
    }
}

TEST_F(SensorsTest, ReadingHeldForFiveSilentSeconds) {
    SampleBuffer light;
    light.Add(7000);
    EXPECT_EQ(light.TakeResult(false), 7000);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(light.TakeResult(false), 7000) << i;
    // The last result is held through five silent periods, and the sixth gives 0.
    EXPECT_EQ(light.TakeResult(false), 0);
}

TEST_F(SensorsTest, AtMostSixtyThreeSamplesCount) {
    SampleBuffer light;
    for (int i = 0; i < 63; ++i) light.Add(100);
    // Later samples of the period land in the uncounted last slot.
    for (int i = 0; i < 10; ++i) light.Add(9000);
    // The ten later samples fall into the one slot that is not counted, so the mean stays 100.
    EXPECT_EQ(light.TakeResult(false), 100);
}

TEST_F(SensorsTest, RcxReadingsAreScaled) {
    state.interfaceKind = InterfaceKind::Rcx;
    // Each row is a raw light value and its scaled result. Negatives end at 0.
    const int cases[][2] = {{100, 14}, {30, 5}, {-12, 0}};
    for (const auto& c : cases) {
        state.sensors.Local().light = c[0];
        state.sensors.Local().touch = 5;
        sensors.RcxSensorTick();
        EXPECT_EQ(state.sensors.Local().light, c[1]);
        // Any nonzero touch value becomes 1.
        EXPECT_EQ(state.sensors.Local().touch, 1);
    }
}

TEST_F(SensorsTest, SensorsOnNeedsAnInterface) {
    int ouch = 0;
    sensors.SetAlerts({&ui, [&ouch] { ++ouch; }});
    state.interfaceKind = InterfaceKind::None;
    state.sensors.Local().sensorsOn = 0;
    sensors.SensorsOn();
    // Without an interface, the sensors stay off, the message is shown and the alert callback runs
    // once.
    EXPECT_EQ(state.sensors.Local().sensorsOn, 0);
    EXPECT_EQ(ui.Shown().back().text, kNoLegoInterface);
    EXPECT_EQ(ouch, 1);
    state.interfaceKind = InterfaceKind::Rcx;
    int reconfigured = 0;
    sensors.SetRcxReconfigure([&] { ++reconfigured; });
    sensors.SensorsOn();
    EXPECT_EQ(state.sensors.Local().sensorsOn, 1);
    // On the RCX, switching sensors on asks once for reconfiguration.
    EXPECT_EQ(reconfigured, 1);
}

TEST_F(SensorsTest, SetupDialogRules) {
    // Light and touch on the same input are refused, while both set to 0 pass.
    EXPECT_EQ(Sensors::CheckSetup(5, 5), std::string(kSelectDifferentPorts));
    EXPECT_EQ(Sensors::CheckSetup(0, 0), std::nullopt);
    // Called with argument 0, the dialog is refused with a local-only message.
    EXPECT_FALSE(sensors.OpenSetup(0));
    EXPECT_EQ(ui.Shown().back().text, kSensorsLocalOnly);

    sensors.SetInputs(3, 12);
    auto c = sensors.OpenSetup(1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->light, (std::vector<int>{0, 5, 6, 7, 8}));
    // Light input 3 is not among the light choices, so the dialog shows 0 for it.
    EXPECT_EQ(c->shownLight, 0);
    EXPECT_EQ(c->shownTouch, 8);

    state.sensors.Local().sensorsOn = 0;
    sensors.ApplySetup(0, 0);
    EXPECT_EQ(state.sensors.Local().sensorsOn, 0);
    // Choosing a light input turns the sensors on; choosing none leaves them off.
    sensors.ApplySetup(6, 0);
    EXPECT_EQ(state.sensors.Local().sensorsOn, 1);

    state.interfaceKind = InterfaceKind::Rcx;
    sensors.SetInputs(7, 2);
    c = sensors.OpenSetup(1);
    EXPECT_EQ(c->shownLight, 3);
    // The RCX offers different choices: touch can be 0 to 3.
    EXPECT_EQ(c->touch, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace rover
