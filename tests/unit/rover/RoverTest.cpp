// The move executor's timing rules on the manual clock, against recording drivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rover/Rover.h"

namespace rover {
namespace {

// Records each Interface B operation as a string. Powers joins all eight port values, each
// followed by a space.
struct RecordingIfb : IfbOperations {
    std::vector<std::string> calls;
    // Returned by DirectUartMode. When it is true, a stop keeps the port connected.
    bool direct = false;
    static std::string Powers(const MoveRecord& r) {
        std::string s;
        for (int p : r.ports) s += std::to_string(p) + " ";
        return s;
    }
    void IfbKeepAlive() override { calls.push_back("keepalive"); }
    int IfbRestart() override {
        calls.push_back("restart");
        return 0;
    }
    void IfbSendMove(const MoveRecord& r) override { calls.push_back("move " + Powers(r)); }
    void IfbSendPowerLevels(const MoveRecord& r) override {
        calls.push_back("levels " + Powers(r));
    }
    void IfbPortOff(int port) override { calls.push_back("off " + std::to_string(port)); }
    void IfbSendStop() override { calls.push_back("stop"); }
    int IfbDisconnect(int port) override {
        calls.push_back("disconnect " + std::to_string(port));
        return 0;
    }
    int IfbConnect(int port) override {
        calls.push_back("connect " + std::to_string(port));
        return 0;
    }
    bool DirectUartMode() const override { return direct; }
};

// Records each RCX operation with its arguments, without moving the clock.
struct RecordingRcx : RcxOperations {
    std::vector<std::string> calls;
    void RcxSetMotors(int a, int b, int c) override {
        calls.push_back("motors " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c));
    }
    void RcxSetPower(int a, int b, int c) override {
        calls.push_back("power " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c));
    }
    void RcxMotorsOff(const std::string& d) override { calls.push_back("off " + d); }
    void RcxStopAll() override { calls.push_back("stopall"); }
};

class RoverTest : public ::testing::Test {
protected:
    // Serial port 1 is the port that the Interface B stop sequence disconnects and connects again.
    RoverTest() : rover(clock) {
        rover.SetInterfaceB(&ifb);
        rover.SetRcx(&rcx);
        rover.State().serialPort = 1;
        // Start at a whole second so that tick offsets read plainly.
        clock.SetMs(1'000'000'000'000);
    }
    void Use(InterfaceKind kind) { rover.State().interfaceKind = kind; }
    // Runs ticks every 100 ms for the given time.
    void TicksFor(int ms) {
        // Makes one tick for each started 100 ms, so 1500 gives 15 ticks and 3900 gives 39.
        for (int t = 0; t < ms; t += 100) {
            clock.AdvanceMs(100);
            rover.MoveTick();
        }
    }
    // Ticks every 100 ms while the move runs.
    void TickWhile(int move) {
        while (rover.State().currentMove == move) {
            clock.AdvanceMs(100);
            rover.MoveTick();
        }
    }
    // Starts the one program of the list, read from its text.
    void StartProgram(const std::string& text) {
        // SetPrograms gets a runner that begins the program move. StartMove with kFirstProgramCode
        // then reaches that runner through the rover.
        programs = {ParseUserProgram(text)};
        rover.SetPrograms(&programs,
                          [this](const std::string&) { rover.BeginMove(kFirstProgramCode); });
        rover.StartMove(kFirstProgramCode);
    }
    platform::ManualClock clock;
    RecordingIfb ifb;
    RecordingRcx rcx;
    Rover rover;
    std::vector<UserProgram> programs;
};

TEST_F(RoverTest, ForwardOfOneSecondEndsAtFirstTickTwoSecondsLater) {
    Use(InterfaceKind::InterfaceB);
    const std::time_t t = clock.NowSeconds();
    rover.StartMove(Forward);
    // Starting a move on Interface B wakes the box, restarts it, then sends the move with power 7
    // on the first two ports.
    EXPECT_EQ(ifb.calls,
              (std::vector<std::string>{"keepalive", "restart", "move 7 7 0 0 0 0 0 0 "}));
    ifb.calls.clear();
    TickWhile(Forward);
    // The one-second move ends on the first tick at two whole seconds. Since the ticks fall on
    // whole seconds, that is exactly t + 2.
    EXPECT_EQ(clock.NowSeconds(), t + 2);
    EXPECT_EQ(clock.NowMs() % 1000, 0);
    // The first tick is long past the keep-alive time 0, so the move was refreshed once.
    EXPECT_EQ(ifb.calls, (std::vector<std::string>{"keepalive", "move 7 7 0 0 0 0 0 0 ", "stop",
                                                   "disconnect 1", "connect 1"}));
}

TEST_F(RoverTest, SecondCommandReplacesMoveAndCountsFromItsOwnStart) {
    rover.State().drive.Local().forwardBackDuration = 2;
    rover.StartMove(Forward);
    TicksFor(1500);
    rover.StartMove(Back);
    const std::time_t second = clock.NowSeconds();
    TickWhile(Back);
    // Back with duration 2 ends three whole seconds after its own start, not after Forward's.
    // second is taken 1.5 s in and truncates to a whole second.
    EXPECT_EQ(clock.NowSeconds(), second + 3);
    EXPECT_EQ(rover.State().lastStartedMove, Back);
}

TEST_F(RoverTest, StopWhileIdleReachesInterfaceBTwiceAndEndsIdle) {
    Use(InterfaceKind::InterfaceB);
    rover.StartMove(Stop);
    TicksFor(200);
    EXPECT_EQ(rover.State().currentMove, Idle);
    // Each stop on Interface B sends stop, then disconnects and reconnects port 1. Here that
    // happens twice: once for the command and once for the tick.
    const std::vector<std::string> once{"stop", "disconnect 1", "connect 1"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(ifb.calls, twice);
}

TEST_F(RoverTest, DirectUartModeKeepsThePortOpenOnStop) {
    Use(InterfaceKind::InterfaceB);
    ifb.direct = true;
    rover.StopRover();
    // In direct UART mode only the stop is sent, and port 1 is neither disconnected nor
    // reconnected.
    EXPECT_EQ(ifb.calls, std::vector<std::string>{"stop"});
}

TEST_F(RoverTest, WithoutInterfaceMoveRunsAsStateAndEndsWithMotorsOff) {
    // No interface kind is set, so the move only changes state.
    rover.State().drive.Local().leftRightDuration = 3;
    rover.StartMove(Left);
    EXPECT_TRUE(rcx.calls.empty());
    TicksFor(3900);
    // After 3.9 s the three-second turn still runs; the tick at 4 s ends it.
    EXPECT_EQ(rover.State().currentMove, Left);
    TicksFor(100);
    EXPECT_EQ(rover.State().currentMove, Idle);
    // Even without an interface, the end of the move sends motors off for all three RCX motors.
    EXPECT_EQ(rcx.calls, std::vector<std::string>{"off 012"});
}

TEST_F(RoverTest, PowerChangeDuringForwardChangesSpeedOnly) {
    Use(InterfaceKind::InterfaceB);
    rover.StartMove(Forward);
    ifb.calls.clear();
    rover.State().SetPowerLevel(1, 3);
    const std::int64_t before = clock.NowMs();
    rover.ApplyPowerLevel(1);
    EXPECT_EQ(ifb.calls, std::vector<std::string>{"levels 3 3 0 0 0 0 0 0 "});
    // The rover itself waits 32 ms after sending the levels, since the recording driver never
    // moves the clock.
    EXPECT_EQ(clock.NowMs() - before, 32);
    // The Right table's second port also takes the new level, keeping its own sign, although Right
    // is not running.
    EXPECT_EQ(rover.State().tables.Local()[Right].ports[1], -3);

    Use(InterfaceKind::Rcx);
    rover.State().SetPowerLevel(1, 5);
    rover.ApplyPowerLevel(1);
    // On the RCX the new level goes out as three power values.
    EXPECT_EQ(rcx.calls, std::vector<std::string>{"power 5 5 0"});
}

TEST_F(RoverTest, PowerChangeDuringProgramSendsNothing) {
    Use(InterfaceKind::InterfaceB);
    StartProgram("P::a,5/3;");
    rover.State().SetPowerLevel(1, 2);
    rover.ApplyPowerLevel(1);
    EXPECT_TRUE(ifb.calls.empty());
}

TEST_F(RoverTest, RedefinedLeftKeepsSignsOfOtherPortsAndTakesNewLevel) {
    Use(InterfaceKind::InterfaceB);
    MoveRecord custom{{3, 3, -2, 0, 5, 0, 0, -1}};
    rover.Redefine(Left, custom);
    rover.State().SetPowerLevel(1, 4);
    rover.ApplyPowerLevel(1);
    // The first two ports take Left's own signs, and every other nonzero port keeps its sign. All
    // of them take the level 4, and zero ports stay zero.
    EXPECT_EQ(rover.State().tables.Local()[Left], (MoveRecord{{-4, 4, -4, 0, 4, 0, 0, -4}}));
    rover.ResetRedefinition(Left);
    // Resetting restores the built-in Left at level 7, not at the level 4 just applied.
    EXPECT_EQ(rover.State().tables.Local()[Left], (MoveRecord{{-7, 7, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(RoverTest, InterfaceBProgramSwitchesExpiredPortsOffEveryTickThenStops) {
    Use(InterfaceKind::InterfaceB);
    const std::time_t t = clock.NowSeconds();
    StartProgram("AB::a,5/2;b,-5/5;");
    int offA = 0;
    std::time_t firstOffA = 0;
    while (rover.State().currentMove != Idle) {
        clock.AdvanceMs(100);
        const std::size_t before = ifb.calls.size();
        rover.MoveTick();
        for (std::size_t i = before; i < ifb.calls.size(); ++i)
            if (ifb.calls[i] == "off 0" && offA++ == 0) firstOffA = clock.NowSeconds();
    }
    // Port A has duration 2 and is first switched off on the tick at elapsed 3.
    EXPECT_EQ(firstOffA, t + 3);
    // Ten ticks each at elapsed 3, 4 and 5, and the tick that ends the program.
    EXPECT_EQ(offA, 31);
    // Port B's duration 5 ends the program at elapsed 6, and the final stop reconnects port 1.
    EXPECT_EQ(clock.NowSeconds(), t + 6);
    EXPECT_EQ(ifb.calls.back(), "connect 1");
}

TEST_F(RoverTest, RcxProgramSwitchesMotorCOffAtElapsedOne) {
    Use(InterfaceKind::Rcx);
    StartProgram("AC::a,5/3;c,4/0;");
    TicksFor(900);
    // Before a whole second has passed nothing has expired, so the off call lists no motor.
    EXPECT_EQ(rcx.calls.back(), "off ");
    TicksFor(100);
    // Port B (no power, duration 0) counts as expired too.
    EXPECT_EQ(rcx.calls.back(), "off 12");
    TicksFor(3000);
    // Motor A's duration 3 expires at elapsed 4, and that tick also ends the program.
    EXPECT_EQ(rcx.calls.back(), "off 012");
    EXPECT_EQ(rover.State().currentMove, Idle);
}

TEST_F(RoverTest, EarthSiteIgnoresEverything) {
    Use(InterfaceKind::InterfaceB);
    rover.SetEarthSite(true);
    rover.StartMove(Forward);
    rover.MoveTick();
    EXPECT_EQ(rover.State().currentMove, Idle);
    // With the earth site flag set, neither starting nor ticking moves the rover or sends
    // anything.
    EXPECT_TRUE(ifb.calls.empty());
}

TEST(MoveModelTest, SavedDriveSettingsAreKeptInRange) {
    platform::ManualClock clock;
    Rover rover(clock);
    core::ControlSettings s;
    s.distance = 30, s.angle = 0, s.power = 9;
    rover.LoadDriveSettings(s);
    // Distance 30 and angle 0 fall back to 1, and power 9 becomes 7 for both levels.
    EXPECT_EQ(rover.State().drive.Local().forwardBackDuration, 1);
    EXPECT_EQ(rover.State().drive.Local().leftRightDuration, 1);
    EXPECT_EQ(rover.State().PowerLevel(1), 7);
    EXPECT_EQ(rover.State().PowerLevel(0), 7);
    s.distance = 25, s.power = 3;
    rover.LoadDriveSettings(s);
    // Distance 25 is kept, and power 3 rebuilds the Back table at -3 on the first two ports.
    EXPECT_EQ(rover.State().drive.Local().forwardBackDuration, 25);
    EXPECT_EQ(rover.State().tables.Local()[Back], (MoveRecord{{-3, -3, 0, 0, 0, 0, 0, 0}}));
}

}  // namespace
}  // namespace rover
