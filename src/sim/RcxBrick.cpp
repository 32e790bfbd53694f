// The simulated RCX brick and IR tower.
#include "sim/RcxBrick.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// When the unparsed bytes grow past this, the whole buffer is thrown away, including any partial
// packet.
constexpr std::size_t kMaxPending = 4096;
// A transfer block declaring a longer length is treated as noise rather than waited for.
constexpr int kMaxBlock = 1024;

// Payload bytes of each request after the opcode (bit 0x08 ignored); -1: unknown opcode.
// Transfer data (0x45) carries its own length.
int ParamCount(std::uint8_t opcode) {
    // Both forms of an opcode share one count: 0x1A and 0x12 both give 2.
    switch (opcode & ~0x08) {
        case 0x10:
        case 0x50:
        case 0x45:
            return 0;
        case 0x21:
        case 0x71:
        case 0x91:
        case 0xE1:
        case 0xB1:
        case 0x51:
            return 1;
        case 0x12:
        case 0x32:
        case 0x42:
            return 2;
        case 0x13:
            return 3;
        case 0x15:
        case 0x65:
        case 0xA5:
            return 5;
        case 0x75:
            return 5;
        default:
            return -1;
    }
}

// Example: payload {0xEF} becomes 55 FF 00 EF 10 EF 10, with each byte followed by its complement
// and then the sum and its complement.
std::vector<std::uint8_t> Packet(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> p{0x55, 0xFF, 0x00};
    std::uint8_t sum = 0;
    for (std::uint8_t b : payload) {
        p.push_back(b);
        p.push_back(static_cast<std::uint8_t>(~b));
        sum = static_cast<std::uint8_t>(sum + b);
    }
    p.push_back(sum);
    p.push_back(static_cast<std::uint8_t>(~sum));
    return p;
}

}  // namespace

std::vector<std::uint8_t> RcxBrick::Answer(const std::vector<std::uint8_t>& request) {
    const std::uint8_t op = request[0];
    const std::uint8_t base = op & ~0x08;
    // The reply's first byte is the complement of the request's own opcode, so the 0x08 bit the
    // request carried is kept.
    std::vector<std::uint8_t> reply{static_cast<std::uint8_t>(~op)};
    // Without firmware, only these opcodes get an answer. Any other returns an empty reply, and
    // TryPackets sends nothing for it.
    const bool rom = base == 0x10 || base == 0x15 || base == 0x65 || base == 0x75 || base == 0x45 ||
                     base == 0xA5;
    if (!firmware_ && !rom) return {};
    switch (base) {
        case 0x12: {
            int value = 0;
            const int input = request[2];
            // Only input numbers 0 to 2 are read. Type 3 gives light as a percentage (0.42 reads
            // 42) and type 1 gives touch as 1 or 0; any other type reads 0. The value goes out low
            // byte first.
            if (request[1] == 9 && input >= 0 && input < 3) {
                if (sensorType_[input] == 3)
                    value = static_cast<int>(std::lround(world_.LightNow() * 100));
                if (sensorType_[input] == 1) value = world_.TouchNow() ? 1 : 0;
            }
            reply.push_back(static_cast<std::uint8_t>(value & 0xFF));
            reply.push_back(static_cast<std::uint8_t>(value >> 8));
            break;
        }
        case 0x13:
            for (int m = 0; m < 3; ++m)
                if (request[1] & (1 << m)) power_[m] = std::min<int>(request[3], 7);
            UpdateMotors();
            break;
        case 0x15:
            reply.insert(reply.end(), {0, 3, 0, 1});
            // The last four bytes stay zero until a firmware download has been accepted.
            if (firmware_)
                reply.insert(reply.end(), {0, 3, 0, 9});
            else
                reply.insert(reply.end(), {0, 0, 0, 0});
            break;
        case 0x21:
            for (int m = 0; m < 3; ++m) {
                if (!(request[1] & (1 << m))) continue;
                // When both 0x80 and 0x40 are set, the motor ends up off, because off is checked
                // second.
                if (request[1] & 0x80) on_[m] = true;
                if (request[1] & 0x40) on_[m] = false;
            }
            UpdateMotors();
            break;
        case 0xE1:
            for (int m = 0; m < 3; ++m)
                if (request[1] & (1 << m)) direction_[m] = (request[1] & 0x80) ? 1 : -1;
            UpdateMotors();
            break;
        case 0x32:
            if (request[1] < 3) sensorType_[request[1]] = request[2];
            break;
        case 0x50:
            on_ = {false, false, false};
            UpdateMotors();
            break;
        case 0x65:
            // After this, only the opcodes in rom are answered until a new download succeeds.
            firmware_ = false;
            downloading_ = false;
            on_ = {false, false, false};
            UpdateMotors();
            break;
        case 0x75:
            // The expected total arrives low byte first in request[3] and request[4]. The running
            // sum restarts for the new download.
            expectedChecksum_ = static_cast<std::uint16_t>(request[3] | request[4] << 8);
            receivedSum_ = 0;
            downloading_ = true;
            reply.push_back(0);
            break;
        case 0x45: {
            // TryPackets makes the payload length plus six bytes long, so request[5 + n] is the
            // block checksum in the last byte. The reply is 0 when the block is good and 3 when no
            // download is open or the sum differs.
            const std::size_t n = static_cast<std::size_t>(request[3] | request[4] << 8);
            std::uint8_t blockSum = 0;
            for (std::size_t k = 0; k < n; ++k) {
                receivedSum_ += request[5 + k];
                blockSum = static_cast<std::uint8_t>(blockSum + request[5 + k]);
            }
            reply.push_back(downloading_ && blockSum == request[5 + n] ? 0 : 3);
            break;
        }
        case 0xA5: {
            const bool good =
                downloading_ && static_cast<std::uint16_t>(receivedSum_) == expectedChecksum_;
            downloading_ = false;
            if (good) firmware_ = true;
            log_.Line(good ? "rcx firmware unlocked" : "rcx firmware rejected");
            reply.push_back(good ? 0 : 1);
            break;
        }
        default:
            break;
    }
    return reply;
}

void RcxBrick::UpdateMotors() {
    const auto power = [this](int m) { return on_[m] ? direction_[m] * power_[m] : 0; };
    DriveMotors(power(0), power(1));
}

void RcxBrick::OnBytes(const std::uint8_t* data, std::size_t size) {
    log_.Bytes("rcx rx", data, size);
    // The tower hears what it transmits.
    Send(data, size);
    pending_.insert(pending_.end(), data, data + size);
    if (pending_.size() > kMaxPending) pending_.clear();
    TryPackets();
}

void RcxBrick::TryPackets() {
    for (;;) {
        // Find a header.
        std::size_t h = 0;
        // When no header is found, the scan stops two bytes before the end, so those two bytes are
        // kept for a header that is split across reads.
        while (h + 2 < pending_.size() &&
               !(pending_[h] == 0x55 && pending_[h + 1] == 0xFF && pending_[h + 2] == 0x00))
            ++h;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(h));
        // At least the header, the opcode and its complement are needed before the opcode can be
        // checked.
        if (pending_.size() < 5) return;
        const std::uint8_t op = pending_[3];
        int params = ParamCount(op);
        // On an unknown opcode or a bad complement, one byte is dropped and the header search
        // starts over.
        if (params < 0 || static_cast<std::uint8_t>(~op) != pending_[4]) {
            pending_.erase(pending_.begin());
            continue;
        }
        if ((op & ~0x08) == 0x45) {
            // Thirteen bytes reach the complement of payload byte 4. Payload byte i sits at 3 +
            // 2i, so the length bytes 3 and 4 are at 9 and 11.
            if (pending_.size() < 3 + 2 * 5) return;
            const int length = pending_[9] | pending_[11] << 8;
            if (length > kMaxBlock) {
                pending_.erase(pending_.begin());
                continue;
            }
            // Four parameter bytes, then the data, then one block checksum byte.
            params = 4 + length + 1;
        }
        // Header, pairs for the opcode and each parameter, then the sum pair. Opcode 0x12 with 2
        // parameters needs 3 + 6 + 2 = 11 bytes.
        const std::size_t need = 3 + 2 * (1 + static_cast<std::size_t>(params)) + 2;
        if (pending_.size() < need) return;
        std::vector<std::uint8_t> payload;
        std::uint8_t sum = 0;
        bool good = true;
        for (int i = 0; i <= params; ++i) {
            const std::uint8_t v = pending_[3 + 2 * i], c = pending_[4 + 2 * i];
            good = good && static_cast<std::uint8_t>(~v) == c;
            payload.push_back(v);
            sum = static_cast<std::uint8_t>(sum + v);
        }
        good = good && pending_[need - 2] == sum &&
               pending_[need - 1] == static_cast<std::uint8_t>(~sum);
        // A complete packet is removed whether or not it checks out; a bad one is simply dropped.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(need));
        if (!good) continue;
        // Requests as the brick understood them, without the transfer blocks' data.
        log_.Bytes("rcx request", payload.data(), std::min<std::size_t>(payload.size(), 8));
        const std::vector<std::uint8_t> reply = Answer(payload);
        if (!reply.empty()) Send(Packet(reply));
    }
}

}  // namespace sim
