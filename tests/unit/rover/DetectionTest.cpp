// Interface detection: search order, outcomes and questions with scripted answers.
#include <gtest/gtest.h>

#include <cstdio>

#include "FakeSerial.h"
#include "rover/InterfaceDetection.h"
#include "unit/FreshDir.h"

namespace rover {
namespace {

// A tower control whose tower and brick answer on chosen ports.
struct TowerOnPort final : SpiritControl {
    // The tower answers only when `port` equals towerPort, and the brick answers only there and
    // only while `brick` is true.
    int towerPort = 0, port = 0;
    bool brick = true, open = false;
    std::vector<int> tried;
    void SetPortNumber(int p) override { port = p; }
    // Records every port it is opened on, so tests can check which ports the search visited. The
    // overrides below are inert stubs.
    bool OpenPort() override {
        tried.push_back(port);
        return open = true;
    }
    bool TowerAnswers() override { return port == towerPort; }
    bool BrickAnswers() override { return brick && port == towerPort; }
    bool ClosePort() override {
        open = false;
        return true;
    }
    int ReadSource(int, int) override { return 0; }
    std::string BrickVersion() override { return {}; }
    bool StartTask(int) override { return true; }
    bool StopAllTasks() override { return true; }
    bool MotorsOn(const std::string&) override { return true; }
    bool MotorsOff(const std::string&) override { return true; }
    bool MotorsForward(const std::string&) override { return true; }
    bool MotorsReverse(const std::string&) override { return true; }
    bool SetMotorPower(const std::string&, int, int) override { return true; }
    bool StartFirmwareDownload(const std::string&) override { return false; }
    bool SetPowerDownMinutes(int) override { return true; }
    bool Farewell() override { return true; }
    bool SetSensorType(int, int) override { return true; }
    bool SetSensorMode(int, int, int) override { return true; }
    bool SelectProgram(int) override { return true; }
    std::string Identify(const std::string&) override { return {}; }
    std::pair<int, int> LinkCounts() override { return {0, 0}; }
    bool SetLinkRetries(int, int) override { return true; }
};

struct DetectionRig {
    // Members are built in declaration order, so profile exists before devices, ifb, rcx and
    // detection, which take references to earlier members.
    DetectionRig()
        : profile(Path()),
          devices(profile),
          ifb(ports, devices, clock, io),
          rcx(tower, state, clock),
          detection(
              {profile, ports, devices, ifb, tower, rcx, state, {&ui, [this] { ++ouches; }}}) {
        // Ports 1 to 4 map to com1 to com4 for this run, but a port only exists once Port creates
        // its device.
        for (int n = 1; n <= 4; ++n) devices.SetForThisRun(n, "com" + std::to_string(n));
    }
    static std::string Path() {
        // Each rig starts from an empty directory, so no saved setting leaks from one rig to the
        // next.
        return (unit_testing::FreshDir("detection") / "sandpiper.ini").string();
    }
    void Port(int n, bool box) {
        // operator[] creates the device, so the port exists and opens. Without `box` it stays
        // silent.
        auto& d = ports.devices["com" + std::to_string(n)];
        if (box) d.onWrite = testing::AnswerLikeInterfaceB;
    }
    void Set(const char* key, int v) { profile.WriteInt("SANDPIPER", key, v); }
    std::vector<std::string> Texts() {
        std::vector<std::string> t;
        for (const auto& r : ui.Shown()) t.push_back(r.text);
        return t;
    }
    platform::ManualClock clock;
    testing::NoPortIo io;
    testing::FakePorts ports;
    platform::ScriptedUi ui;
    TowerOnPort tower;
    core::Profile profile;
    SerialDevices devices;
    RoverState state;
    IfbDriver ifb;
    RcxDriver rcx;
    InterfaceDetection detection;
    int ouches = 0;
};

class DetectionTest : public ::testing::Test, public DetectionRig {};

TEST_F(DetectionTest, SearchOrderPutsTheConfiguredPortFirst) {
    const struct {
        int saved;
        std::vector<int> order;
        int used;
    } cases[] = {
        {3, {3, 1, 2, 4}, 3}, {0, {2, 1, 3, 4}, 2}, {7, {2, 1, 3, 4}, 2}, {1, {1, 2, 3, 4}, 1}};
    // No device is created here, so nothing answers and the port used is the head of the order.
    for (const auto& c : cases) {
        Set("Serial_port", c.saved);
        detection.DetectInterface(false);
        EXPECT_EQ(detection.SearchOrder(), c.order);
        EXPECT_EQ(state.serialPort, c.used);
    }
}

TEST_F(DetectionTest, FindsTheBoxOnTheFirstAnsweringPortInOrder) {
    Set("Serial_port", 3);
    // Boxes sit on com1 and com4 and the order is 3, 1, 2, 4. com3 is silent, so com1 wins before
    // com4 is reached.
    for (int n = 1; n <= 4; ++n) Port(n, n == 1 || n == 4);
    detection.DetectInterface(false);
    EXPECT_EQ(state.interfaceKind, InterfaceKind::InterfaceB);
    EXPECT_EQ(state.serialPort, 1);
    EXPECT_EQ(state.rcxLinkStatus, RcxLinkStatus::Ok);
    EXPECT_TRUE(ui.Shown().empty());
}

TEST_F(DetectionTest, PortHeldElsewhereIsNeverTried) {
    Port(2, true);
    ports.busy.insert("com2");
    detection.DetectInterface(false);
    EXPECT_EQ(state.interfaceKind, InterfaceKind::None);
    // `busy` makes FakePorts::Open fail, but Open still records the name.
    EXPECT_EQ(std::count(ports.opened.begin(), ports.opened.end(), "com2"), 1);  // the probe only
}

TEST_F(DetectionTest, SavedRcxWithTowerUnpluggedFallsBackToTheBox) {
    Set("LegoInterface", 1);
    // Only com1 is created, so the tower is tried there alone before the box answers on the same
    // port.
    Port(1, true);
    detection.DetectInterface(false);
    EXPECT_EQ(state.interfaceKind, InterfaceKind::InterfaceB);
    EXPECT_EQ(tower.tried, (std::vector<int>{1}));  // the only port that exists
    // The tower's port is closed again after the fallback.
    EXPECT_FALSE(rcx.PortOpen());
}

TEST_F(DetectionTest, TowerWithoutBrickStillSelectsRcx) {
    Set("LegoInterface", 1);
    Port(3, false);
    tower.towerPort = 3;
    tower.brick = false;
    detection.DetectInterface(false);
    EXPECT_EQ(state.interfaceKind, InterfaceKind::Rcx);
    EXPECT_EQ(state.serialPort, 3);
    EXPECT_TRUE(rcx.PortOpen());
    ASSERT_EQ(Texts().size(), 1u);
    // The single message names the port the tower answered on, even though no brick answered.
    EXPECT_NE(Texts()[0].find("detected on COM3 port"), std::string::npos);
}

TEST_F(DetectionTest, OutcomesWhenNothingAnswers) {
    using platform::Answer;
    const struct {
        std::vector<InterfaceChoice> choices;
        std::vector<Answer> answers;
        std::vector<std::string> texts;  // after the interface question
    } cases[] = {
        // "No Interface": no further message.
        {{InterfaceChoice::NoInterface}, {}, {}},
        // "Interface Box", then No to the low-level search: no further message.
        {{InterfaceChoice::InterfaceBox}, {Answer::No}, {kSerialConflict}},
        // "RCX" and no tower answers: the missing-interface message, once.
        {{InterfaceChoice::Rcx}, {}, {kNoInterfaceFound}},
        // "Interface Box", Yes: the switched back end finds no UART (2) on the configured port.
        {{InterfaceChoice::InterfaceBox},
         {Answer::Yes},
         {kSerialConflict, "Wrong port: 2", kNoInterfaceFound}},
    };
    for (const auto& c : cases) {
        // Each case builds its own rig, so profile, UI queue and state all start empty.
        DetectionRig t;
        auto choices = c.choices;
        // The chooser hands out the scripted choices in order. The final empty check proves each
        // one was asked for.
        t.detection.SetChooser([&choices] {
            auto ch = choices.front();
            choices.erase(choices.begin());
            return ch;
        });
        for (Answer a : c.answers) t.ui.QueueAnswer(a);
        // com2 opens but answers nothing, and with NoPortIo no direct UART is found either.
        t.Port(2, false);
        t.detection.DetectInterface(false);
        EXPECT_EQ(t.state.interfaceKind, InterfaceKind::None);
        EXPECT_EQ(t.Texts(), c.texts);
        EXPECT_TRUE(choices.empty());
    }
}

TEST_F(DetectionTest, HeadlessAnswersStartNothing) {
    // Without a chooser the question is a box whose safe answer is "No Interface".
    Port(2, false);
    detection.DetectInterface(false);
    EXPECT_EQ(
        Texts(),
        (std::vector<std::string>{std::string(kChooseInterfaceText) +
                                  "\n\n(Yes: Interface Box, No: RCX, Cancel: No Interface)"}));
    EXPECT_EQ(state.rcxLinkStatus, RcxLinkStatus::NoInterface);
    // The headless path writes no SerialPortAccess setting to the profile.
    EXPECT_FALSE(profile.HasKey("SANDPIPER", "SerialPortAccess"));
}

TEST_F(DetectionTest, EarthSiteDetectsNothing) {
    Port(1, true);
    // Passing true skips detection: no port is opened, even with a box on com1.
    detection.DetectInterface(true);
    EXPECT_EQ(state.interfaceKind, InterfaceKind::None);
    EXPECT_TRUE(ports.opened.empty());
}

}  // namespace
}  // namespace rover
