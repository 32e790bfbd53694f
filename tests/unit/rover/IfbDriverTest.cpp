// Interface B bytes, the connect handshake and the sensor frame.
#include <gtest/gtest.h>

#include "FakeSerial.h"
#include "core/Profile.h"
#include "rover/IfbDriver.h"
#include "unit/FreshDir.h"

namespace rover {
namespace {

using testing::FakePorts;
using Bytes = std::vector<std::uint8_t>;

class IfbDriverTest : public ::testing::Test {
protected:
    // The profile lives in a fresh directory for each fixture, so every test starts from an empty
    // ini file. devices reads from that profile, and ifb is built on top of both.
    IfbDriverTest()
        : profile((unit_testing::FreshDir("ifb") / "sandpiper.ini").string()),
          devices(profile),
          ifb(ports, devices, clock, io) {
        // Maps port number 1 to the fake device named "box". IfbConnect(1) reaches it, while other
        // port numbers find no device.
        devices.SetForThisRun(1, "box");
        // Every write to the box gets a scripted Interface B answer. This lets the connect
        // handshake succeed unless a test replaces the hook.
        ports.devices["box"].onWrite = testing::AnswerLikeInterfaceB;
    }
    testing::FakeDevice& Box() { return ports.devices["box"]; }
    // Returns the box's written bytes and clears them, so each expectation sees only the bytes of
    // the one operation before it.
    Bytes Sent() {
        Bytes b = Box().written;
        Box().written.clear();
        return b;
    }
    // Members are built in declaration order. ifb, declared last, takes references to ports,
    // devices, clock and io, so it must stay below them.
    platform::ManualClock clock;
    testing::NoPortIo io;
    FakePorts ports;
    core::Profile profile;
    SerialDevices devices;
    IfbDriver ifb;
};

const Bytes kHandshake{0x00, '#', '#', '#', '$', '$', '$'};
const Bytes kReset{0x70, 0x00, '#', '#', '#', '$', '$', '$'};

TEST_F(IfbDriverTest, OperationsSendTheirBytes) {
    // A successful connect sends the handshake and then the reset sequence as one stream, which
    // the next expectation checks byte for byte.
    ASSERT_EQ(ifb.IfbConnect(1), 0);
    Bytes expected = kHandshake;
    expected.insert(expected.end(), kReset.begin(), kReset.end());
    EXPECT_EQ(Sent(), expected);

    struct Case {
        std::function<void()> op;
        Bytes bytes;
        // The milliseconds the call must advance the manual clock, that is, how long the driver
        // waits after sending. Zero means no wait.
        int pauseMs;
    };
    const MoveRecord fiveMinusFive{{5, -5, 0, 0, 0, 0, 0, 0}};
    const Case cases[] = {
        {[&] { ifb.IfbSendMove(fiveMinusFive); },
         {0x00, 0xB5, 0x01, 0xB5, 0x02, 0x92, 0x01, 0x94, 0x01, 0x91, 0x01, 0x92, 0x02, 0x93, 0x02,
          0x91, 0x02},
         20},
        {[&] {
             ifb.IfbSendMove(MoveRecord{{0, 0, -9, 0, 0, 0, 0, 0}});
         },
         {0x00, 0xB7, 0x04, 0x92, 0x04, 0x93, 0x04, 0x91, 0x04},
         20},
        {[&] {
             ifb.IfbSendPowerLevels(MoveRecord{{3, 3, 0, 0, 0, 0, 0, 1}});
         },
         {0xB3, 0x01, 0xB3, 0x02, 0xB1, 0x80},
         0},
        {[&] { ifb.IfbKeepAlive(); }, kHandshake, 32},
        {[&] { ifb.IfbRestart(); }, kReset, 74},
        {[&] { ifb.IfbPortOff(7); }, {0x90, 0x80}, 0},
        {[&] { ifb.IfbSendStop(); }, {0x70}, 0},
    };
    // Each operation is checked alone: Sent() clears the buffer, and the clock difference isolates
    // the waiting done by that call.
    for (const Case& c : cases) {
        const std::int64_t before = clock.NowMs();
        c.op();
        EXPECT_EQ(Sent(), c.bytes);
        EXPECT_EQ(clock.NowMs() - before, c.pauseMs);
    }
}

TEST_F(IfbDriverTest, ConnectResults) {
    // Port 9 yields 2, while an unmapped port 2 and a busy device both yield 3, so a caller can
    // tell these failures apart by the code.
    EXPECT_EQ(ifb.IfbConnect(9), 2);
    EXPECT_EQ(ifb.IfbConnect(2), 3);  // no such device
    ports.busy.insert("box");
    EXPECT_EQ(ifb.IfbConnect(1), 3);
    ports.busy.clear();
    // A reply that begins with a zero byte is not valid, whatever follows.
    Box().onWrite = [](testing::FakeDevice& d, const std::uint8_t*, std::size_t) {
        if (d.toRead.empty()) d.Queue(Bytes{0x00, '#', '#', '#'});
    };
    EXPECT_EQ(ifb.IfbConnect(1), 3);
    // A failed handshake leaves the port closed rather than half open.
    EXPECT_FALSE(ifb.IsOpen());
    // Sends on a closed port are lost without harm.
    ifb.IfbSendStop();
}

TEST(IfbReplyTest, ValidRepliesNameTheBoxCharacters) {
    const std::string good = "###Just a bit off the block!$$$";
    const struct {
        Bytes bytes;
        bool valid;
    } cases[] = {
        {Bytes(good.begin(), good.end()), true},
        {Bytes{'k'}, true},
        {Bytes{' ', 'x', 'y', 'z'}, false},
        {Bytes{'x', 0x00, '#'}, false},
        {Bytes{}, false},
    };
    // Per these cases, a single printable byte is enough. A leading space fails, a zero byte
    // anywhere fails, and an empty reply fails.
    for (const auto& c : cases) EXPECT_EQ(IsValidIfbReply(c.bytes.data(), c.bytes.size()), c.valid);
}

// A frame with the given words for inputs 1..8.
Bytes Frame(const std::array<std::uint16_t, 8>& words, Bytes header = {0x00, 0x00}) {
    // A frame is the header, then two bytes per input in kFrameInputOrder with the high byte
    // first, then 0x5A. With the default two-byte header that is 19 bytes.
    Bytes b = header;
    for (int input : kFrameInputOrder) {
        b.push_back(static_cast<std::uint8_t>(words[input - 1] >> 8));
        b.push_back(static_cast<std::uint8_t>(words[input - 1] & 0xFF));
    }
    b.push_back(0x5A);
    return b;
}

TEST(SensorFrameTest, FrameSearch) {
    std::array<std::uint16_t, 8> words{0xFFC0, 0x00C8, 0x1000, 0x2000,
                                       0x4000, 0x2C46, 0x8000, 0x0040};
    auto count = [](const Bytes& b) {
        return ParseSensorFrames(b.data(), b.size(), [](const InputReadings&) {});
    };
    // A three-byte and a two-byte header both ending in 0x03 are each found once. 0x05 in that
    // place makes the parser find no frame.
    EXPECT_EQ(count(Frame(words, {0x00, 0x00, 0x03})), 1);
    EXPECT_EQ(count(Frame(words, {0x00, 0x03})), 1);
    EXPECT_EQ(count(Frame(words, {0x00, 0x05})), 0);
    Bytes truncated = Frame(words);
    // Dropping the final 0x5A leaves an incomplete frame, which must not be counted.
    truncated.pop_back();
    EXPECT_EQ(count(truncated), 0);
    Bytes two = Frame(words);
    Bytes junk{0x17, 0x00, 0x42, 0xFF};
    // The junk bytes before the first frame must be skipped, and the callback still sees both
    // frames. last keeps the readings of the second.
    two.insert(two.begin(), junk.begin(), junk.end());
    Bytes second = Frame(words);
    two.insert(two.end(), second.begin(), second.end());
    InputReadings last{};
    EXPECT_EQ(ParseSensorFrames(two.data(), two.size(), [&](const InputReadings& r) { last = r; }),
              2);
    // 0xFFC0 shifted right by six is 1023, and 0x0040 gives 1.
    EXPECT_EQ(last[0].value, 1023);
    EXPECT_EQ(last[1].value, 3);
    EXPECT_EQ(last[1].state, 1);
    // Input 6 with word 0x2C46 reads 176, although a plain shift would give 177.
    EXPECT_EQ(last[5].value, 176);
    EXPECT_EQ(last[7].value, 1);
}

TEST(SensorFrameTest, WordDecoding) {
    const struct {
        int input;
        std::uint16_t w;
        int value, state;
    } cases[] = {
        {1, 0xFFC0, 1023, 0},        {1, 0x00C8, 3, 1},           {6, 0x2C46, 176, 0},
        {6, 0x2C45, 0x2C45 >> 6, 0}, {3, 0x2C46, 0x2C46 >> 6, 0}, {8, 0xFFFB, 1023, 1},
    };
    for (const auto& c : cases) {
        // Most rows expect the word shifted right by six. The input 6 row with 0x2C46 expects 176
        // where shifting gives 177, yet the same word on input 3 shifts plainly. So the result
        // depends on the input as well as the word.
        const InputReading r = DecodeWord(c.input, c.w);
        EXPECT_EQ(r.value, c.value) << c.input << " " << c.w;
        EXPECT_EQ(r.state, c.state) << c.input << " " << c.w;
    }
}

TEST(SensorFrameTest, GarbageNeverReadsOutOfBounds) {
    Bytes noise;
    std::uint32_t x = 12345;
    // A linear congruential sequence with a fixed seed makes the noise repeatable. About one byte
    // in five is forced to zero, so that candidate frame starts are common.
    for (int i = 0; i < 5000; ++i) {
        x = x * 1103515245 + 12345;
        noise.push_back(static_cast<std::uint8_t>((x >> 16) % 5 == 0 ? 0 : x >> 8));
    }
    // There is no expectation here. The test passes if parsing each prefix, stepped by 97 bytes,
    // finishes without a crash.
    for (std::size_t n = 0; n < noise.size(); n += 97)
        ParseSensorFrames(noise.data(), n, [](const InputReadings&) {});
}

TEST_F(IfbDriverTest, PollSensorsWakesASilentBoxWithTheRunningOutputs) {
    ASSERT_EQ(ifb.IfbConnect(1), 0);
    // Discards what the connect left to read and what it sent, then removes the answer hook, so
    // the box stays silent for the first poll.
    Box().toRead.clear();
    Sent();
    Box().onWrite = nullptr;
    int frames = 0;
    // With no frame arriving, the poll sends the handshake followed by the move bytes for the
    // given outputs.
    ifb.IfbPollSensors(MoveRecord{{7, 7, 0, 0, 0, 0, 0, 0}},
                       [&](const InputReadings&) { ++frames; });
    Bytes expected = kHandshake;
    for (std::uint8_t b : {0x00, 0xB7, 0x01, 0xB7, 0x02, 0x92, 0x03, 0x94, 0x03, 0x91, 0x03})
        expected.push_back(b);
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(frames, 0);

    // Words as a box sends them: never a zero high byte, so no run of zeros inside a frame.
    Box().Queue(Frame({0x1008, 0x1008, 0x1008, 0x1008, 0x1008, 0x4000, 0x1008, 0x1008}));
    Box().Queue(Frame({0x2008, 0x1008, 0x1008, 0x1008, 0x1008, 0x4000, 0x1008, 0x1008}));
    // With frames waiting, the poll only reads: both frames reach the callback and nothing is
    // written.
    ifb.IfbPollSensors(MoveRecord{}, [&](const InputReadings&) { ++frames; });
    EXPECT_EQ(frames, 2);
    EXPECT_TRUE(Sent().empty());
    // Inputs() keeps the latest frame. Its first word 0x2008 gives 128, where the earlier frame's
    // 0x1008 would give 64.
    EXPECT_EQ(ifb.Inputs()[0].value, 0x2008 >> 6);
}

}  // namespace
}  // namespace rover
