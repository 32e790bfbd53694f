// Programming a PC UART directly: the probe, the line settings and polled byte I/O.
#include "rover/DirectUart.h"

namespace rover {
namespace {

// Mask register of the PC's first interrupt controller; each UART's interrupt line has one bit in
// it.
constexpr std::uint16_t kPicMaskPort = 0x21;
struct UartPort {
    std::uint16_t base;
    std::uint8_t maskBit;
};
// Indexed by port - 1, for COM1 to COM4; COM1 and COM3 share one mask bit, as do COM2 and COM4.
constexpr std::array<UartPort, 4> kPorts{
    {{0x3F8, 0x10}, {0x2F8, 0x08}, {0x3E8, 0x10}, {0x2E8, 0x08}}};
enum Register : std::uint16_t { Data = 0, Ier = 1, Lcr = 3, Mcr = 4, Lsr = 5 };
constexpr std::uint8_t kDataReady = 0x01, kTransmitEmpty = 0x20, kDivisorLatch = 0x80;
// Divisor for 9600 baud from the 115200 base clock: 12.
constexpr std::uint16_t kDivisor = 115200 / 9600;

}  // namespace

int DirectUart::Open(int port) {
    if (port < 1 || port > 4) return 1;
    if (claimed_[port]) return 3;
    const UartPort& p = kPorts[port - 1];
    if (!io_.Claim(p.base, 8) || !io_.Claim(kPicMaskPort, 1)) return 2;
    const std::uint16_t b = p.base;
    const std::uint8_t ier = io_.In(b + Ier);
    // The probe writes 0, 1 and 0 and reads each one back; any mismatch means no UART at the base,
    // so the old IER value is put back and 2 returned.
    for (std::uint8_t v : {0, 1, 0}) {
        io_.Out(b + Ier, v);
        if (io_.In(b + Ier) != v) {
            io_.Out(b + Ier, ier);
            return 2;
        }
    }
    const std::uint8_t mask = io_.In(kPicMaskPort);
    // The port's interrupt stays masked while the line is set up; fail undoes the mask and IER
    // before returning 2.
    io_.Out(kPicMaskPort, mask | p.maskBit);
    auto fail = [&] {
        io_.Out(kPicMaskPort, mask);
        io_.Out(b + Ier, ier);
        return 2;
    };
    // 3 selects 8 data bits, no parity and one stop bit; a mismatched read-back also counts as no
    // UART.
    io_.Out(b + Lcr, 3);
    if (io_.In(b + Lcr) != 3) return fail();
    const std::uint8_t mcr = io_.In(b + Mcr);
    // Keeps bit 0 of the old MCR and sets bits 1 and 2.
    const std::uint8_t newMcr = static_cast<std::uint8_t>((mcr & 1) | 6);
    io_.Out(b + Mcr, newMcr);
    if (io_.In(b + Mcr) != newMcr) return fail();
    io_.Out(b + Ier, 0);
    io_.Out(kPicMaskPort, io_.In(kPicMaskPort) & static_cast<std::uint8_t>(~p.maskBit));
    claimed_[port] = true;
    openPort_ = port;
    base_ = b;
    // Close restores these.
    savedIer_ = ier, savedMcr_ = mcr, savedMask_ = mask, maskBit_ = p.maskBit;
    const std::uint8_t lcr = io_.In(b + Lcr);
    // While the divisor latch bit is set, offsets 0 and 1 hold the divisor's low and high bytes,
    // which is why the high byte goes through Ier.
    io_.Out(b + Lcr, lcr | kDivisorLatch);
    io_.Out(b + Data, kDivisor & 0xFF);
    io_.Out(b + Ier, kDivisor >> 8);
    io_.Out(b + Lcr, lcr & static_cast<std::uint8_t>(~kDivisorLatch));
    // Calibration runs once per object, so pollLimit_ stays 1000 until the first successful open.
    if (!calibrated_) Calibrate();
    return 0;
}

// A read should wait about 5 ms whatever the machine's speed: time 10000 polls once.
void DirectUart::Calibrate() {
    calibrated_ = true;
    const std::int64_t start = clock_.NowMs();
    for (int i = 0; i < 10000 && !(io_.In(base_ + Lsr) & kDataReady); ++i) {
    }
    const std::int64_t t = clock_.NowMs() - start;
    // Example: 10000 polls in 20 ms are 500 per ms, so 50000 / 20 = 2500 polls take about 5 ms; a
    // run under 1 ms gives 1000.
    pollLimit_ = t < 1 ? 1000 : static_cast<int>(50000 / t);
}

void DirectUart::Close() {
    if (!openPort_) return;
    io_.Out(base_ + Mcr, savedMcr_);
    io_.Out(base_ + Ier, savedIer_);
    const std::uint8_t now = io_.In(kPicMaskPort);
    // Only this port's bit returns to its value from before Open; the other bits keep their
    // current state.
    io_.Out(kPicMaskPort, static_cast<std::uint8_t>((now & ~maskBit_) | (savedMask_ & maskBit_)));
    claimed_[openPort_] = false;
    openPort_ = 0;
}

std::optional<std::uint8_t> DirectUart::ReadByte() {
    if (!openPort_) return std::nullopt;
    // Gives nullopt when pollLimit_ polls see no byte.
    for (int i = 0; i < pollLimit_; ++i)
        if (io_.In(base_ + Lsr) & kDataReady) return io_.In(base_ + Data);
    return std::nullopt;
}

bool DirectUart::Write(const std::uint8_t* data, std::size_t size) {
    if (!openPort_) return false;
    for (std::size_t k = 0; k < size; ++k) {
        // The byte goes out also when the wait ran out.
        for (int i = 0; i < pollLimit_ && !(io_.In(base_ + Lsr) & kTransmitEmpty); ++i) {
        }
        io_.Out(base_ + Data, data[k]);
    }
    return true;
}

}  // namespace rover
