// The RCX driver's calls on a scripted control: motor sequences, the guard, link status and
// the firmware sequence.
#include <gtest/gtest.h>

#include <deque>

#include "rover/RcxDriver.h"

namespace rover {
namespace {

// Records each control call as a number followed by its arguments, so tests can compare whole call
// sequences as strings. Results come from the public fields below.
class ScriptedControl final : public SpiritControl {
public:
    std::vector<std::string> calls;
    // The result of BrickAnswers, the check logged as "37" that most driver operations make first.
    bool brick = true;
    // Returned by BrickVersion. The firmware test sets "03.01/00.00" to make the driver ask for
    // firmware.
    std::string version = "03.01/03.09";
    std::pair<int, int> counts{3, 3};
    // Results for successive StartFirmwareDownload calls, consumed front first. Once the queue is
    // empty, every download fails to start.
    std::deque<bool> downloadStarts;
    int sensorValue = 100;

    // Lets tests deliver events, such as the end of a download, through RaiseEvent.
    void Fire(int code, int number) { RaiseEvent(code, number); }
    void Log(std::string s) { calls.push_back(std::move(s)); }
    // Records a call that succeeds.
    bool Ok(std::string s) {
        Log(std::move(s));
        return true;
    }

    void SetPortNumber(int port) override { Log("1 " + std::to_string(port)); }
    int ReadSource(int s, int n) override {
        Log("4 " + std::to_string(s) + " " + std::to_string(n));
        return sensorValue;
    }
    std::string BrickVersion() override {
        Log("5");
        return version;
    }
    bool StartTask(int t) override { return Ok("14 " + std::to_string(t)); }
    bool StopAllTasks() override { return Ok("16"); }
    bool MotorsOn(const std::string& m) override { return Ok("17 " + m); }
    bool MotorsOff(const std::string& m) override { return Ok("18 " + m); }
    bool MotorsForward(const std::string& m) override { return Ok("19 " + m); }
    bool MotorsReverse(const std::string& m) override { return Ok("20 " + m); }
    bool SetMotorPower(const std::string& m, int s, int l) override {
        return Ok("21 " + m + " " + std::to_string(s) + " " + std::to_string(l));
    }
    bool OpenPort() override { return Ok("22"); }
    bool StartFirmwareDownload(const std::string& path) override {
        // Logs only the part after the last '/', so expectations hold whatever the install
        // directory is. With no '/', rfind gives npos, and npos + 1 is 0, which keeps the whole
        // path.
        Log("31 " + path.substr(path.rfind('/') + 1));
        bool ok = !downloadStarts.empty() && downloadStarts.front();
        if (!downloadStarts.empty()) downloadStarts.pop_front();
        return ok;
    }
    bool SetPowerDownMinutes(int m) override { return Ok("35 " + std::to_string(m)); }
    bool BrickAnswers() override {
        Log("37");
        return brick;
    }
    bool Farewell() override { return Ok("38"); }
    bool SetSensorType(int i, int t) override {
        return Ok("42 " + std::to_string(i) + " " + std::to_string(t));
    }
    bool SetSensorMode(int i, int m, int s) override {
        return Ok("43 " + std::to_string(i) + " " + std::to_string(m) + " " + std::to_string(s));
    }
    bool SelectProgram(int slot) override { return Ok("48 " + std::to_string(slot)); }
    // Answers kRcxAnswer to every query, whatever q holds.
    std::string Identify(const std::string& q) override {
        Log("73");
        return kRcxAnswer;
    }
    std::pair<int, int> LinkCounts() override {
        Log("75");
        return counts;
    }
    bool SetLinkRetries(int a, int b) override {
        return Ok("76 " + std::to_string(a) + " " + std::to_string(b));
    }
    bool TowerAnswers() override { return Ok("79"); }
    bool ClosePort() override { return Ok("85"); }
};

class RcxDriverTest : public ::testing::Test {
protected:
    // The port starts marked open, alerts go to the scripted UI with an empty second callback, and
    // firmware files are looked up under /inst.
    RcxDriverTest() : rcx(control, state, clock) {
        rcx.SetPortOpen(true);
        rcx.SetAlerts({&ui, {}});
        rcx.SetInstallDir("/inst");
    }
    // Returns the recorded calls and clears them, so each expectation covers only the operations
    // since the last Take().
    std::vector<std::string> Take() {
        auto c = control.calls;
        control.calls.clear();
        return c;
    }
    platform::ManualClock clock;
    platform::ScriptedUi ui;
    ScriptedControl control;
    RoverState state;
    RcxDriver rcx;
};

using Calls = std::vector<std::string>;

TEST_F(RcxDriverTest, MotorCalls) {
    const struct {
        int a, b, c;
        Calls calls;
    } cases[] = {
        {7, -7, 0, {"37", "21 0 2 7", "19 0", "21 1 2 7", "20 1", "21 2 2 0", "17 01"}},
        {0, 0, 0, {"37", "21 0 2 0", "21 1 2 0", "21 2 2 0", "17 "}},
        {9, 0, -3, {"37", "21 0 2 7", "19 0", "21 1 2 0", "21 2 2 3", "20 2", "17 02"}},
    };
    for (const auto& c : cases) {
        // Each motor gets a power call with its magnitude, then a forward or reverse call when it
        // is nonzero. The final call lists the indices of the motors left running, which is empty
        // when all are zero.
        rcx.RcxSetMotors(c.a, c.b, c.c);
        // In the third row, 9 is logged as 7, so the power is capped, and -3 becomes magnitude 3
        // with a reverse call.
        EXPECT_EQ(Take(), c.calls);
    }
    rcx.RcxStopAll();
    EXPECT_EQ(Take(), (Calls{"37", "16", "18 012"}));
    rcx.RcxRunSlot(3);
    EXPECT_EQ(Take(), (Calls{"37", "48 3", "14 0"}));
    // Unlike RcxSetMotors, RcxSetPower sends magnitudes only and makes no direction calls.
    rcx.RcxSetPower(-5, 5, 0);
    EXPECT_EQ(Take(), (Calls{"37", "21 0 2 5", "21 1 2 5", "21 2 2 0"}));
    rcx.SetSensorInputs(2, 3);
    // Inputs appear one lower in the calls. The first input given to SetSensorInputs gets type 3
    // and mode 4, the second type 1 and mode 1.
    rcx.RcxConfigureSensors();
    EXPECT_EQ(Take(), (Calls{"37", "42 1 3", "43 1 4 0", "42 2 1", "43 2 1 0"}));
}

TEST_F(RcxDriverTest, UnansweredBrickSpacesGuardedCallsByMoreThan100Ms) {
    control.brick = false;
    rcx.RcxMotorsOff("012");
    // The failed check is the only call; the guarded operation itself is skipped.
    EXPECT_EQ(Take(), (Calls{"37"}));
    clock.AdvanceMs(100);
    // Exactly 100 ms after that check, the guard does not even ask the brick again.
    rcx.RcxMotorsOff("012");
    EXPECT_TRUE(Take().empty());
    // Unguarded operations still try.
    rcx.RcxSetPower(1, 1, 1);
    EXPECT_EQ(Take(), (Calls{"37"}));
    // This call comes 101 ms after the first check. SetPower's check at 100 ms did not restart the
    // spacing, so one more millisecond is enough.
    clock.AdvanceMs(1);
    control.brick = true;
    rcx.RcxMotorsOff("0");
    EXPECT_EQ(Take(), (Calls{"37", "18 0"}));
    // In the NeedsFirmware state, guarded calls make no call at all, not even the check.
    rcx.SetState(RcxState::NeedsFirmware);
    rcx.RcxMotorsOff("0");
    EXPECT_TRUE(Take().empty());
}

TEST_F(RcxDriverTest, LinkStatusThroughLostBrick) {
    state.rcxLinkStatus = RcxLinkStatus::Ok;
    state.currentMove = Forward;
    bool restored = false;
    rcx.SetLinkRestored([&] { restored = true; });
    control.brick = false;
    rcx.RcxPoll();
    EXPECT_EQ(state.rcxLinkStatus, RcxLinkStatus::Missed);
    // Missing the brick once sets Missed and lowers the link retries to 1, with 10 as the second
    // value.
    EXPECT_EQ(Take(), (Calls{"37", "76 1 10"}));
    clock.AdvanceMs(2000);
    rcx.RcxPoll();  // exactly two seconds: not yet
    EXPECT_TRUE(Take().empty());
    clock.AdvanceMs(1);
    rcx.RcxPoll();
    // The link becomes Lost only after more than 2000 ms without an answer.
    EXPECT_EQ(state.rcxLinkStatus, RcxLinkStatus::Lost);
    Take();
    clock.AdvanceMs(2001);
    control.brick = true;
    rcx.RcxPoll();
    EXPECT_EQ(state.rcxLinkStatus, RcxLinkStatus::Ok);
    EXPECT_TRUE(restored);
    // Once the brick answers again, the driver checks twice, turns all motors off, reads the
    // version, sets power-down to 15 minutes, reads the link counts and raises the retries back to
    // 5.
    EXPECT_EQ(Take(), (Calls{"37", "37", "18 012", "5", "35 15", "75", "76 5 10"}));
    control.counts = {4, 3};
    rcx.RcxPoll();
    // Unequal counts from LinkCounts turn an Ok link into Mismatch; the equal pair {3, 3} above
    // kept it Ok.
    EXPECT_EQ(state.rcxLinkStatus, RcxLinkStatus::Mismatch);
}

TEST_F(RcxDriverTest, PollReadsAndScalesNothingUntilSensorsAreConfigured) {
    state.sensors.Local().sensorsOn = 1;
    rcx.SetSensorInputs(2, 1);
    rcx.RcxPoll();
    Calls c = Take();
    // The first poll with sensors on ends by configuring both inputs, and it reads no value yet.
    EXPECT_EQ(Calls(c.end() - 4, c.end()), (Calls{"42 1 3", "43 1 4 0", "42 0 1", "43 0 1 0"}));
    rcx.RcxPoll();
    c = Take();
    // The second poll reads source 9 at indices 1 and 0, one for each input. Light is stored raw
    // as 100, the control's sensorValue.
    EXPECT_EQ(Calls(c.end() - 2, c.end()), (Calls{"4 9 1", "4 9 0"}));
    EXPECT_EQ(state.sensors.Local().light, 100);
}

TEST_F(RcxDriverTest, FirmwareSequenceAndFailureMessage) {
    control.version = "03.01/00.00";
    rcx.RcxPoll();
    // The brick's version makes the first poll ask for firmware. It shows one message and tries
    // the first file, which fails because downloadStarts is empty.
    EXPECT_EQ(rcx.State(), RcxState::NeedsFirmware);
    EXPECT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown()[0].text, kRcxNeedsFirmware);
    Calls c = Take();
    EXPECT_EQ(c.back(), "31 Firm0309.lgo");
    EXPECT_EQ(rcx.FirmwareAttempts(), 1);
    // The second file fails too: from now on every such poll shows both messages.
    rcx.RcxPoll();
    // The next poll tries the second file. Its failure adds two messages, the last one
    // kRcxDownloadFailed.
    EXPECT_EQ(Take().back(), "31 Firm0205.lgo");
    ASSERT_EQ(ui.Shown().size(), 3u);
    EXPECT_EQ(ui.Shown()[2].text, kRcxDownloadFailed);
    rcx.RcxPoll();
    // A third poll only repeats the two messages and tries no file.
    EXPECT_EQ(ui.Shown().size(), 5u);
    c = Take();
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](auto& s) { return s.rfind("31", 0) == 0; }), 0);
    // OK starts again with the first file, which now starts.
    ui.QueueAnswer(platform::Answer::Ok);
    ui.QueueAnswer(platform::Answer::Ok);
    rcx.RcxPoll();
    control.downloadStarts = {true};
    rcx.RcxPoll();
    EXPECT_EQ(rcx.State(), RcxState::Downloading);
    rcx.RcxPoll();
    // Take() gathers every call since the third poll, so its last entry is the download that
    // started.
    EXPECT_EQ(Take().back(), "31 Firm0309.lgo");
    control.Fire(0, 100);
    // An event with code 0 and number 100 ends the download and moves the driver to checking the
    // control.
    EXPECT_EQ(rcx.State(), RcxState::CheckControl);
    control.version = "03.01/03.09";
    rcx.RcxPoll();
    // With a matching version, the check poll makes the driver Ready.
    EXPECT_EQ(rcx.State(), RcxState::Ready);
}

TEST_F(RcxDriverTest, DownloadEndWithErrorNeedsFirmwareAgain) {
    rcx.SetState(RcxState::Downloading);
    control.Fire(0, 7);
    // Code 0 with number 7 leaves the download running.
    EXPECT_EQ(rcx.State(), RcxState::Downloading);
    control.Fire(2, 100);
    // Code 2 with number 100 sends the driver back to NeedsFirmware.
    EXPECT_EQ(rcx.State(), RcxState::NeedsFirmware);
}

TEST_F(RcxDriverTest, ShutdownOnlyWithOpenPort) {
    rcx.RcxShutdown();
    // With the port open, shutdown turns all motors off, sends the farewell and closes the port.
    EXPECT_EQ(Take(), (Calls{"18 012", "38", "85"}));
    rcx.RcxShutdown();
    // The first shutdown closed the port, so the second one sends nothing.
    EXPECT_TRUE(Take().empty());
}

TEST(RcxProgramOnTimeTest, FieldIsReadAndChecked) {
    const struct {
        const char* field;
        bool valid;
        int seconds;
        int shownValue;
    } cases[] = {{"15 seconds", true, 15, 0}, {"300", true, 300, 0},   {"0", false, 20, 0},
                 {"301", false, 20, 301},     {"soon", false, 20, -1}, {"", false, 20, -1}};
    for (const auto& c : cases) {
        int seconds = 0;
        // On failure, seconds receives the default 20. On success it receives the leading number,
        // so "15 seconds" reads as 15. Because 300 passes while 0 and 301 fail, the accepted range
        // includes 1 to 300 at its ends.
        const auto message = CheckRcxProgramOnTime(c.field, 20, seconds);
        EXPECT_EQ(!message, c.valid) << c.field;
        EXPECT_EQ(seconds, c.seconds) << c.field;
        // rfind with position 0 checks that the message starts with the prefix. A field without a
        // number shows -1 in the message.
        if (message && c.shownValue)
            EXPECT_EQ(message->rfind("Invalid expected RCX program ontime (" +
                                         std::to_string(c.shownValue) + " sec)",
                                     0),
                      0u);
    }
    EXPECT_EQ(RcxProgramOnTimeText(15), "15 seconds");
}

}  // namespace
}  // namespace rover
