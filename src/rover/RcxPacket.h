// RCX infrared packets: 0x55 0xFF 0x00, each payload byte followed by its complement, then the
// checksum (low 8 bits of the payload's sum) and its complement. A reply's opcode is the
// request's complement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rover {

enum RcxOpcode : std::uint8_t {
    kRcxAlive = 0x10,
    kRcxGetValue = 0x12,
    kRcxSetMotorPower = 0x13,
    kRcxGetVersions = 0x15,
    kRcxSetMotorOnOff = 0x21,
    kRcxSetSensorType = 0x32,
    kRcxSetSensorMode = 0x42,
    kRcxTransferData = 0x45,
    kRcxStopAllTasks = 0x50,
    kRcxDeleteFirmware = 0x65,
    kRcxStartTask = 0x71,
    kRcxStartFirmwareDownload = 0x75,
    kRcxSelectProgram = 0x91,
    kRcxUnlockFirmware = 0xA5,
    kRcxSetPowerDownDelay = 0xB1,
    kRcxSetMotorDirection = 0xE1,
};

// Bytes of reply data after the opcode, by request opcode (bit 0x08 ignored).
std::size_t RcxReplyLength(std::uint8_t opcode);

std::vector<std::uint8_t> EncodeRcxPacket(const std::vector<std::uint8_t>& payload);
// The payload of one packet at the start of bytes (header, pairs and checksum all valid), or
// nothing. payloadSize is the number of payload bytes expected.
std::optional<std::vector<std::uint8_t>> DecodeRcxPacket(const std::vector<std::uint8_t>& bytes,
                                                         std::size_t payloadSize);

// Firmware image from S-record text: start address, bytes. Nothing when the text is not
// well-formed S-records (bad hex, length or record checksum) or holds no data.
struct FirmwareImage {
    std::uint32_t start = 0;
    std::vector<std::uint8_t> bytes;
};
std::optional<FirmwareImage> ParseSRecords(const std::string& text);

}  // namespace rover
