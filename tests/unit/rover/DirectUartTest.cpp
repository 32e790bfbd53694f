// DirectUartMode against a modelled 16550 behind port I/O, and the RCX packet and firmware
// file formats.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "rover/DirectUart.h"
#include "rover/RcxPacket.h"

namespace rover {
namespace {

// Registers of 16550s at the four standard bases plus the interrupt controller's mask.
class Modelled16550 final : public platform::PortIo {
public:
    // Register values by port address. Reads of offsets 0 and 5 are served from rx and the line
    // status instead.
    std::map<std::uint16_t, std::uint8_t> reg;
    // Only these two bases have a UART; every other base reads 0xFF.
    std::set<std::uint16_t> present{0x3F8, 0x2F8};
    std::deque<std::uint8_t> rx;
    std::vector<std::uint8_t> tx;
    // The divisor latch, written through offsets 0 and 1 while bit 7 of the line control register
    // at base + 3 is set.
    std::uint16_t divisor = 0;
    // The answer Claim gives to every request for port access.
    bool grant = true;

    // The interrupt controller's mask starts at 0xB8.
    Modelled16550() { reg[0x21] = 0xB8; }
    bool Claim(std::uint16_t, int) override { return grant; }
    std::uint16_t Base(std::uint16_t port) const { return port & ~7; }
    std::uint8_t In(std::uint16_t port) override {
        if (port == 0x21) return reg[0x21];
        if (!present.count(Base(port))) return 0xFF;  // nothing answers: a floating bus
        const int r = port & 7;
        // Line status: bit 5 (transmitter empty) is always set, and bit 0 (data ready) is set
        // while rx holds bytes.
        if (r == 5) return static_cast<std::uint8_t>(0x20 | (rx.empty() ? 0 : 1));
        if (r == 0 && !(reg[Base(port) + 3] & 0x80)) {
            if (rx.empty()) return 0;
            const std::uint8_t b = rx.front();
            rx.pop_front();
            return b;
        }
        return reg[port];
    }
    void Out(std::uint16_t port, std::uint8_t v) override {
        // Writes to absent UARTs vanish, but the mask at 0x21 is always stored.
        if (port != 0x21 && !present.count(Base(port))) return;
        const int r = port & 7;
        const bool latch = reg[Base(port) + 3] & 0x80;
        // With the latch bit set, offset 0 carries the divisor's low byte and offset 1 its high
        // byte. Otherwise offset 0 sends a byte into tx.
        if (r == 0 && latch)
            divisor = static_cast<std::uint16_t>((divisor & 0xFF00) | v);
        else if (r == 1 && latch)
            divisor = static_cast<std::uint16_t>((divisor & 0xFF) | v << 8);
        else if (r == 0)
            tx.push_back(v);
        else
            reg[port] = v;
    }
};

TEST(DirectUartTest, OpenProgramsTheUartAndRestoresOnClose) {
    Modelled16550 io;
    platform::ManualClock clock;
    // Non-default interrupt-enable and modem-control values, so that the close can be seen to
    // restore them.
    io.reg[0x3F9] = 0x05;
    io.reg[0x3FC] = 0x09;
    {
        DirectUart uart(io, clock);
        // Port numbers 0 and 5 fall outside the four ports and return 1.
        EXPECT_EQ(uart.Open(0), 1);
        EXPECT_EQ(uart.Open(5), 1);
        EXPECT_EQ(uart.Open(3), 2);  // no UART at 0x3E8
        ASSERT_EQ(uart.Open(1), 0);
        EXPECT_EQ(uart.Open(1), 3);  // already claimed
        // The divisor ends at 12 and line control at 3, which means eight data bits, no parity and
        // one stop bit on a 16550. The 115200 base rate divided by 12 gives 9600 baud.
        EXPECT_EQ(io.divisor, 12);
        EXPECT_EQ(io.reg[0x3FB], 3);
        // Modem control keeps bit 0 of its earlier value and sets bits 1 and 2, so (0x09 & 1) | 6
        // is 7.
        EXPECT_EQ(io.reg[0x3FC], (0x09 & 1) | 6);
        // Bit 4 of the mask is cleared, turning 0xB8 into 0xA8.
        EXPECT_EQ(io.reg[0x21], 0xB8 & ~0x10);
        EXPECT_EQ(uart.PollLimit(), 1000);  // the manual clock measures no time

        const std::uint8_t bytes[] = {0x70, 0x00};
        uart.Write(bytes, 2);
        EXPECT_EQ(io.tx, (std::vector<std::uint8_t>{0x70, 0x00}));
        io.rx = {'#'};
        EXPECT_EQ(uart.ReadByte(), '#');
        // An empty rx yields no byte rather than blocking.
        EXPECT_EQ(uart.ReadByte(), std::nullopt);
    }
    // Leaving the scope destroys uart, which puts back the saved registers and the mask.
    EXPECT_EQ(io.reg[0x3F9], 0x05);
    EXPECT_EQ(io.reg[0x3FC], 0x09);
    EXPECT_EQ(io.reg[0x21], 0xB8);
}

TEST(DirectUartTest, WithoutPortAccessNoUartAnswers) {
    Modelled16550 io;
    io.grant = false;
    platform::ManualClock clock;
    DirectUart uart(io, clock);
    // Without port access the probe finds no UART (code 2), and the port stays closed.
    EXPECT_EQ(uart.Open(1), 2);
    EXPECT_FALSE(uart.IsOpen());
    EXPECT_EQ(uart.ReadByte(), std::nullopt);
}

TEST(RcxPacketTest, EncodeAndDecode) {
    const std::vector<std::uint8_t> packet = EncodeRcxPacket({0x13, 0x01, 0x02, 0x07});
    EXPECT_EQ(packet, (std::vector<std::uint8_t>{0x55, 0xFF, 0x00, 0x13, 0xEC, 0x01, 0xFE, 0x02,
                                                 0xFD, 0x07, 0xF8, 0x1D, 0xE2}));
    EXPECT_EQ(DecodeRcxPacket(packet, 4), (std::vector<std::uint8_t>{0x13, 0x01, 0x02, 0x07}));
    std::vector<std::uint8_t> bad = packet;
    bad[6] ^= 1;  // a broken complement
    EXPECT_EQ(DecodeRcxPacket(bad, 4), std::nullopt);
    bad = packet;
    bad[11] ^= 1;  // a wrong checksum
    EXPECT_EQ(DecodeRcxPacket(bad, 4), std::nullopt);
    // A bare header is too short to decode.
    EXPECT_EQ(DecodeRcxPacket({0x55, 0xFF}, 4), std::nullopt);
    EXPECT_EQ(RcxReplyLength(0x15 ^ 0x08), 8u);
}

TEST(RcxPacketTest, FirmwareFiles) {
    const auto image =
        ParseSRecords("S00600004844521B\r\nS1078000010203046E\nS107800A0A0B0C0D40\nS9030000FC\n");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->start, 0x8000u);
    ASSERT_EQ(image->bytes.size(), 14u);
    EXPECT_EQ(image->bytes[0], 1);
    EXPECT_EQ(image->bytes[5], 0);  // the gap reads as zeros
    EXPECT_EQ(image->bytes[13], 0x0D);
    const char* malformed[] = {
        "",                        // no data
        "S9030000FC\n",            // no data records
        "S1078000010203046D\n",    // bad record checksum
        "S10780000102030G6E\n",    // bad hex
        "S1088000010203046E\n",    // length does not match
        "hello\n",                 // not a record
        "S3080001FFFF010203F2\n",  // beyond the RCX's address space
    };
    // Each malformed text is refused as a whole rather than partly parsed.
    for (const char* text : malformed) EXPECT_EQ(ParseSRecords(text), std::nullopt) << text;
}

}  // namespace
}  // namespace rover
