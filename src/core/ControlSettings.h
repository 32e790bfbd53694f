// The control window's settings kept in the profile, read at start-up with their range rules
// and written back at shutdown.
#pragma once

#include <string>
#include <vector>

#include "core/Profile.h"

namespace core {

inline constexpr char kSandpiperSection[] = "SANDPIPER";
inline constexpr char kMessageSection[] = "MESSAGE";
inline constexpr char kJpegSection[] = "JPEG";
inline constexpr char kAddressSection[] = "ADDRESS";
inline constexpr char kDriverSection[] = "DRIVER";

// The Communication Center keeps at most this many stored messages.
inline constexpr int kMaxStoredMessages = 2500;

struct ControlSettings {
    int remotePort = 0;      // Remote_port: 1 starts the link server
    int distance = 1;        // Distance, seconds, 1..25
    int angle = 1;           // Angle, seconds, 1..25
    int power = 7;           // Power, 1..7
    int noSystemAccess = 0;  // NoSystemAccess
    int lightSensorPort = 0;
    int touchSensorPort = 0;
};

ControlSettings ReadControlSettings(const Profile& profile);

// Stored messages: Nummsg (at most 2500 read) and Message%03d; empty entries are dropped.
std::vector<std::string> ReadStoredMessages(const Profile& profile);
// Writes Nummsg and every message (at most 2500), removing keys a longer list used.
bool WriteStoredMessages(Profile& profile, std::vector<std::string> messages);
std::string StoredMessageKey(int index);

struct JpegSettings {
    int quality = 90;    // JPEG_Quality
    int smoothing = 30;  // JPEG_Smoothing
};

JpegSettings ReadJpegSettings(const Profile& profile);

}  // namespace core
