// RCX packet framing and S-record firmware files.
#include "rover/RcxPacket.h"

#include <algorithm>
#include <map>

namespace rover {

std::size_t RcxReplyLength(std::uint8_t opcode) {
    // Clearing bit 0x08 gives both forms of an opcode the same length. Example: 0x1A becomes 0x12,
    // which gives 2. Opcodes not listed expect no reply data.
    switch (opcode & ~0x08) {
        case kRcxGetValue:
            return 2;
        case kRcxGetVersions:
            return 8;
        case kRcxStartFirmwareDownload:
        case kRcxTransferData:
        case kRcxUnlockFirmware:
            return 1;
        default:
            return 0;
    }
}

// Example: payload {0x10} encodes as 55 FF 00 10 EF 10 EF, where the last pair is the checksum
// 0x10 and its complement.
std::vector<std::uint8_t> EncodeRcxPacket(const std::vector<std::uint8_t>& payload) {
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

std::optional<std::vector<std::uint8_t>> DecodeRcxPacket(const std::vector<std::uint8_t>& b,
                                                         std::size_t payloadSize) {
    // The header takes 3 bytes, each payload byte takes a pair, and the checksum takes a final
    // pair. Example: 2 payload bytes need 9 bytes. Bytes after these are ignored.
    const std::size_t need = 3 + 2 * payloadSize + 2;
    if (b.size() < need || b[0] != 0x55 || b[1] != 0xFF || b[2] != 0x00) return std::nullopt;
    std::vector<std::uint8_t> payload;
    std::uint8_t sum = 0;
    // The pass at i == payloadSize reads the checksum pair instead of a payload byte. With
    // payloadSize 0 that pair must hold 0 and its complement.
    for (std::size_t i = 0; i <= payloadSize; ++i) {
        const std::uint8_t v = b[3 + 2 * i], c = b[4 + 2 * i];
        if (static_cast<std::uint8_t>(~v) != c) return std::nullopt;
        if (i == payloadSize) return v == sum ? std::optional(payload) : std::nullopt;
        payload.push_back(v);
        sum = static_cast<std::uint8_t>(sum + v);
    }
    return std::nullopt;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<FirmwareImage> ParseSRecords(const std::string& text) {
    // The RCX has 64 KB of address space; no image may be larger.
    constexpr std::uint32_t kAddressSpace = 0x10000;
    std::map<std::uint32_t, std::uint8_t> data;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        // A record is 'S', a type character, then hex pairs, so a line of odd length cannot split
        // into pairs. At least 4 characters guarantees a count byte.
        if (line.size() < 4 || line[0] != 'S' || (line.size() % 2) != 0) return std::nullopt;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 2; i < line.size(); i += 2) {
            const int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        }
        // The count byte gives the number of bytes after itself. All bytes, including the final
        // checksum, must add up to 0xFF. Example: "S10400007F7C" has count 4 with 4 bytes after it
        // and sums to 0xFF, so it stores 0x7F at address 0.
        if (bytes[0] + 1u != bytes.size()) return std::nullopt;
        std::uint8_t sum = 0;
        for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0xFF) return std::nullopt;
        const char type = line[1];
        // Types 1, 2 and 3 carry 2, 3 and 4 address bytes; other digit types are skipped and any
        // other character rejects the text.
        const int addressBytes = type == '1' ? 2 : type == '2' ? 3 : type == '3' ? 4 : 0;
        if (addressBytes == 0) {
            if (type < '0' || type > '9') return std::nullopt;
            continue;  // header, count and start records carry no data
        }
        if (bytes.size() < 2u + addressBytes) return std::nullopt;
        std::uint32_t address = 0;
        for (int i = 0; i < addressBytes; ++i) address = address << 8 | bytes[1 + i];
        // Data runs from after the address up to, but not including, the checksum byte. A later
        // record overwrites an earlier one at the same address, and any byte at or above 0x10000
        // rejects the whole text.
        for (std::size_t i = 1 + addressBytes; i + 1 < bytes.size(); ++i, ++address) {
            if (address >= kAddressSpace) return std::nullopt;
            data[address] = bytes[i];
        }
    }
    if (data.empty()) return std::nullopt;
    FirmwareImage image;
    image.start = data.begin()->first;
    // The image spans the lowest to the highest address, with zeros in any gaps. Example: bytes at
    // 0x8000 and 0x8003 give start 0x8000 and four bytes, the middle two zero.
    image.bytes.assign(data.rbegin()->first - image.start + 1, 0);
    for (const auto& [address, value] : data) image.bytes[address - image.start] = value;
    return image;
}

}  // namespace rover
