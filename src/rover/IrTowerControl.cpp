// RCX requests over the IR tower.
#include "rover/IrTowerControl.h"

#include <cstdio>

#include "core/AtomicFile.h"

namespace rover {
namespace {

constexpr int kTowerBaud = 2400;
constexpr int kReadTimeoutMs = 100;
// Bounds the noise skipped before a reply header.
constexpr std::size_t kMaxJunkBeforeReply = 64;
// Firmware bytes per transfer packet.
constexpr std::size_t kDownloadBlock = 200;
const std::vector<std::uint8_t> kKey{1, 3, 5, 7, 11};
constexpr std::uint8_t kMotorsOn = 0x80, kMotorsOff = 0x40, kForward = 0x80;

// Get versions, delete firmware and unlock firmware carry the fixed key after the opcode.
std::vector<std::uint8_t> WithKey(std::uint8_t opcode) {
    // The opcode followed by the five key bytes: six payload bytes.
    std::vector<std::uint8_t> payload{opcode};
    payload.insert(payload.end(), kKey.begin(), kKey.end());
    return payload;
}

// Sum of all bytes modulo 65536, e.g. 0xFF and 0x02 give 0x0101.
std::uint16_t ImageChecksum(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint16_t>(sum);
}

}  // namespace

// Characters '0', '1' and '2' set bits 0, 1 and 2; any other character is ignored, e.g. "02" gives
// 0x05 and an empty string gives 0.
std::uint8_t MotorMask(const std::string& digits) {
    std::uint8_t mask = 0;
    for (char c : digits)
        if (c >= '0' && c <= '2') mask |= static_cast<std::uint8_t>(1 << (c - '0'));
    return mask;
}

// alive_ lets callbacks posted by the download thread tell whether this object still exists.
IrTowerControl::IrTowerControl(platform::SerialPorts& ports, const SerialDevices& devices,
                               Post postToMain)
    : ports_(ports),
      devices_(devices),
      post_(std::move(postToMain)),
      alive_(std::make_shared<IrTowerControl*>(this)) {}

// The download is stopped and joined first; nulling alive_ then makes any callback still queued do
// nothing.
IrTowerControl::~IrTowerControl() {
    stopDownload_ = true;
    JoinDownload();
    *alive_ = nullptr;
}

void IrTowerControl::JoinDownload() {
    if (download_.joinable()) download_.join();
}

void IrTowerControl::SetPortNumber(int port) {
    std::lock_guard lock(mutex_);
    portNumber_ = port;
}

bool IrTowerControl::OpenPort() {
    std::lock_guard lock(mutex_);
    // An open port is kept even if the port number has changed since.
    if (port_) return true;
    if (portNumber_ < 1) return false;
    const std::string device = devices_.DeviceFor(portNumber_);
    // The USB tower is a device file of its own kind and echoes nothing.
    echo_ = device.find("legousbtower") == std::string::npos;
    port_ = ports_.Open(device, {kTowerBaud, platform::Parity::Odd, kReadTimeoutMs});
    return port_ != nullptr;
}

// The stop flag is set before the lock, so a running download leaves off after its current packet,
// and the lock waits for that packet. The thread is not joined here.
bool IrTowerControl::ClosePort() {
    stopDownload_ = true;
    std::lock_guard lock(mutex_);
    port_.reset();
    return true;
}

// Callers hold mutex_. Fails on a refused write, and on a serial tower also when any echoed byte
// times out or differs.
bool IrTowerControl::SendPacket(const std::vector<std::uint8_t>& packet) {
    if (!port_ || !port_->Write(packet.data(), packet.size())) return false;
    if (!echo_) return true;
    // The serial tower hears itself: every byte it sent comes back first.
    for (std::uint8_t expected : packet) {
        auto b = port_->ReadByte();
        if (!b || *b != expected) return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> IrTowerControl::ReadReply(std::uint8_t opcode) {
    // One byte for the opcode's complement plus the opcode's reply length.
    const std::size_t payload = 1 + RcxReplyLength(opcode);
    std::vector<std::uint8_t> bytes;
    // Find the header, skipping a bounded amount of noise.
    for (std::size_t skipped = 0; bytes.size() < 3;) {
        auto b = port_->ReadByte();
        if (!b) return std::nullopt;
        bytes.push_back(*b);
        const std::uint8_t header[3] = {0x55, 0xFF, 0x00};
        // A byte that breaks the header restarts the search from an empty buffer.
        if (bytes.back() != header[bytes.size() - 1]) {
            bytes.clear();
            if (++skipped > kMaxJunkBeforeReply) return std::nullopt;
        }
    }
    // Header, two bytes for each payload byte, and two more: with a reply length of 2, payload is
    // 3 and need is 3 + 6 + 2 = 11.
    const std::size_t need = 3 + 2 * payload + 2;
    while (bytes.size() < need) {
        auto b = port_->ReadByte();
        if (!b) return std::nullopt;
        bytes.push_back(*b);
    }
    auto decoded = DecodeRcxPacket(bytes, payload);
    // The reply must start with the complement of the opcode actually sent; that byte is removed,
    // so callers get only the data.
    if (!decoded || (*decoded)[0] != static_cast<std::uint8_t>(~opcode)) return std::nullopt;
    decoded->erase(decoded->begin());
    return decoded;
}

std::optional<std::vector<std::uint8_t>> IrTowerControl::Request(
    std::vector<std::uint8_t> payload) {
    std::lock_guard lock(mutex_);
    if (!port_ || payload.empty()) return std::nullopt;
    // sent_ counts one per call, however many attempts it takes.
    ++sent_;
    for (int attempt = 0; attempt < attempts_; ++attempt) {
        // A repeated command toggles bit 0x08, so the brick does not take it for an echo of
        // the one before.
        if ((payload[0] & ~0x08) == (lastOpcode_ & ~0x08)) payload[0] = lastOpcode_ ^ 0x08;
        lastOpcode_ = payload[0];
        if (!SendPacket(EncodeRcxPacket(payload))) continue;
        if (auto reply = ReadReply(payload[0])) {
            ++answered_;
            return reply;
        }
    }
    return std::nullopt;
}

// A USB tower counts as answering without any send.
bool IrTowerControl::TowerAnswers() {
    std::lock_guard lock(mutex_);
    if (!port_) return false;
    if (!echo_) return true;
    // A serial tower echoes what it sends whether or not a brick listens.
    ++sent_;
    // Set so that a following alive request toggles its bit.
    lastOpcode_ = kRcxAlive;
    const bool echoed = SendPacket(EncodeRcxPacket({kRcxAlive}));
    // Drain a reply, if a brick gave one, so that it does not meet the next request.
    if (echoed && ReadReply(kRcxAlive)) ++answered_;
    return echoed;
}

bool IrTowerControl::BrickAnswers() {
    return Command({kRcxAlive});
}

// Two bytes, low byte first, as a signed value: 0xFE, 0xFF give -2. A failed request also gives 0.
int IrTowerControl::ReadSource(int source, int number) {
    auto r = Request(
        {kRcxGetValue, static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(number)});
    if (!r || r->size() < 2) return 0;
    return static_cast<std::int16_t>((*r)[0] | (*r)[1] << 8);
}

// Each pair is read high byte first, e.g. 00 03 00 01 00 00 00 00 gives "03.01/00.00"; a short or
// missing reply gives an empty string.
std::string IrTowerControl::BrickVersion() {
    auto r = Request(WithKey(kRcxGetVersions));
    if (!r || r->size() < 8) return {};
    char text[32];
    // ROM version, then firmware version; a brick without firmware reports 00.00.
    std::snprintf(text, sizeof text, "%02d.%02d/%02d.%02d", (*r)[0] << 8 | (*r)[1],
                  (*r)[2] << 8 | (*r)[3], (*r)[4] << 8 | (*r)[5], (*r)[6] << 8 | (*r)[7]);
    return text;
}

bool IrTowerControl::StartTask(int task) {
    return Command({kRcxStartTask, static_cast<std::uint8_t>(task)});
}
bool IrTowerControl::StopAllTasks() {
    return Command({kRcxStopAllTasks});
}
bool IrTowerControl::MotorsOn(const std::string& m) {
    // The on flag joined with the motor bits.
    return Command({kRcxSetMotorOnOff, static_cast<std::uint8_t>(kMotorsOn | MotorMask(m))});
}
bool IrTowerControl::MotorsOff(const std::string& m) {
    return Command({kRcxSetMotorOnOff, static_cast<std::uint8_t>(kMotorsOff | MotorMask(m))});
}
bool IrTowerControl::MotorsForward(const std::string& m) {
    return Command({kRcxSetMotorDirection, static_cast<std::uint8_t>(kForward | MotorMask(m))});
}
bool IrTowerControl::MotorsReverse(const std::string& m) {
    // Without the forward bit the selected motors run in reverse.
    return Command({kRcxSetMotorDirection, MotorMask(m)});
}
bool IrTowerControl::SetMotorPower(const std::string& m, int source, int level) {
    return Command({kRcxSetMotorPower, MotorMask(m), static_cast<std::uint8_t>(source),
                    static_cast<std::uint8_t>(level)});
}
bool IrTowerControl::SetPowerDownMinutes(int minutes) {
    return Command({kRcxSetPowerDownDelay, static_cast<std::uint8_t>(minutes)});
}
// Nothing is sent.
bool IrTowerControl::Farewell() {
    return true;
}
bool IrTowerControl::SetSensorType(int input, int type) {
    return Command(
        {kRcxSetSensorType, static_cast<std::uint8_t>(input), static_cast<std::uint8_t>(type)});
}
bool IrTowerControl::SetSensorMode(int input, int mode, int slope) {
    return Command({kRcxSetSensorMode, static_cast<std::uint8_t>(input),
                    static_cast<std::uint8_t>((mode & 7) << 5 | (slope & 31))});
}
bool IrTowerControl::SelectProgram(int slot) {
    return Command({kRcxSelectProgram, static_cast<std::uint8_t>(slot)});
}
// The brick is not asked: this control answers the driver's question itself.
std::string IrTowerControl::Identify(const std::string&) {
    return kRcxAnswer;
}

// The counts are reset on each call, so they cover only the time since the previous call.
std::pair<int, int> IrTowerControl::LinkCounts() {
    std::lock_guard lock(mutex_);
    std::pair<int, int> counts{sent_, answered_};
    sent_ = answered_ = 0;
    return counts;
}

bool IrTowerControl::SetLinkRetries(int attempts, int timeoutTenths) {
    std::lock_guard lock(mutex_);
    // Clamped to 1..5: 0 gives 1 and 9 gives 5.
    attempts_ = std::max(1, std::min(attempts, 5));
    (void)timeoutTenths;  // the port's read time-out already bounds each byte
    return true;
}

bool IrTowerControl::StartFirmwareDownload(const std::string& path) {
    // Waits for an earlier download to end before reading the file (up to 1 MiB).
    JoinDownload();
    std::string text;
    if (!core::ReadWholeFile(path, text, 1u << 20)) return false;
    auto image = ParseSRecords(text);
    if (!image) return false;
    {
        std::lock_guard lock(mutex_);
        // The port is checked only here; a port closed later makes the thread's requests fail.
        if (!port_) return false;
    }
    stopDownload_ = false;
    download_ =
        std::thread([this, img = std::move(*image)]() mutable { Download(std::move(img)); });
    return true;
}

// Each packet takes the port on its own, so that a call from the main thread (the exit's
// motors-off and close) never waits for the whole download.
void IrTowerControl::Download(FirmwareImage image) {
    // 1 reports failure and stays unless the unlock answers 0.
    int code = 1;
    {
        const std::uint16_t sum = ImageChecksum(image.bytes);
        // Start address and checksum, low byte first, then a zero byte.
        std::vector<std::uint8_t> start{kRcxStartFirmwareDownload,
                                        static_cast<std::uint8_t>(image.start & 0xFF),
                                        static_cast<std::uint8_t>(image.start >> 8 & 0xFF),
                                        static_cast<std::uint8_t>(sum & 0xFF),
                                        static_cast<std::uint8_t>(sum >> 8),
                                        0};
        bool ok = Request(WithKey(kRcxDeleteFirmware)).has_value();
        auto started = ok ? Request(start) : std::nullopt;
        // [0] is the first data byte, because Request removes the opcode's complement.
        ok = started && (*started)[0] == 0;
        // Rounded up: 450 bytes give blocks of 200, 200 and 50, numbered 1, 2 and 0.
        const std::size_t blocks = (image.bytes.size() + kDownloadBlock - 1) / kDownloadBlock;
        for (std::size_t i = 0; ok && i < blocks && !stopDownload_; ++i) {
            const std::size_t from = i * kDownloadBlock;
            const std::size_t n = std::min(kDownloadBlock, image.bytes.size() - from);
            // Blocks are numbered from 1; the last one is number 0.
            const std::uint16_t index = i + 1 == blocks ? 0 : static_cast<std::uint16_t>(i + 1);
            std::vector<std::uint8_t> p{kRcxTransferData, static_cast<std::uint8_t>(index & 0xFF),
                                        static_cast<std::uint8_t>(index >> 8),
                                        static_cast<std::uint8_t>(n & 0xFF),
                                        static_cast<std::uint8_t>(n >> 8)};
            // Eight-bit sum of this block's bytes only.
            std::uint8_t blockSum = 0;
            for (std::size_t k = 0; k < n; ++k) {
                p.push_back(image.bytes[from + k]);
                blockSum = static_cast<std::uint8_t>(blockSum + image.bytes[from + k]);
            }
            p.push_back(blockSum);
            auto r = Request(p);
            ok = r && (*r)[0] == 0;
        }
        // Unlocks only when every block was accepted and no stop was asked for.
        if (ok && !stopDownload_) {
            auto r = Request(WithKey(kRcxUnlockFirmware));
            if (r && (*r)[0] == 0) code = 0;
        }
    }
    if (post_) {
        // Only the weak pointer goes into the callback, so a destroyed control is skipped when it
        // runs on the main thread.
        std::weak_ptr<IrTowerControl*> alive = alive_;
        post_([alive, code] {
            if (auto p = alive.lock(); p && *p) (*p)->RaiseEvent(code, kDownloadEnded);
        });
    }
}

}  // namespace rover
