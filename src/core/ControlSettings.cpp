// Reading and writing the control window's settings.
#include "core/ControlSettings.h"

#include <algorithm>

namespace core {
ControlSettings ReadControlSettings(const Profile& p) {
    ControlSettings s;
    // Remote_port, NoSystemAccess and the two sensor ports are taken as stored, with no range
    // check.
    s.remotePort = p.GetInt(kSandpiperSection, "Remote_port", 0);
    // Distance and Angle fall back to the first entry of their choice list, which is 1.
    s.distance = InRangeOr(p.GetInt(kSandpiperSection, "Distance", 1), 1, 25, 1);
    s.angle = InRangeOr(p.GetInt(kSandpiperSection, "Angle", 1), 1, 25, 1);
    s.power = InRangeOr(p.GetInt(kSandpiperSection, "Power", 7), 1, 7, 7);
    s.noSystemAccess = p.GetInt(kSandpiperSection, "NoSystemAccess", 0);
    s.lightSensorPort = p.GetInt(kSandpiperSection, "LightSensorPort", 0);
    s.touchSensorPort = p.GetInt(kSandpiperSection, "TouchSensorPort", 0);
    return s;
}

std::string StoredMessageKey(int index) {
    // Index 7 gives "Message007". The width only pads, so index 1000 gives "Message1000".
    return NumberedKey("Message", index, 3);
}

std::vector<std::string> ReadStoredMessages(const Profile& p) {
    auto items = p.GetList(kMessageSection, "Nummsg", StoredMessageKey, kMaxStoredMessages);
    // GetList returns an empty string for every missing key. Those entries and blank stored ones
    // are removed, so the list can be shorter than Nummsg.
    items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
    return items;
}

bool WriteStoredMessages(Profile& p, std::vector<std::string> messages) {
    // Cut to 2500 before writing, so Nummsg never exceeds what ReadStoredMessages reads back.
    if (messages.size() > static_cast<std::size_t>(kMaxStoredMessages))
        messages.resize(kMaxStoredMessages);
    return p.WriteList(kMessageSection, "Nummsg", StoredMessageKey, messages);
}

JpegSettings ReadJpegSettings(const Profile& p) {
    JpegSettings j;
    // Quality and smoothing are not range-checked here.
    j.quality = p.GetInt(kJpegSection, "JPEG_Quality", 90);
    j.smoothing = p.GetInt(kJpegSection, "JPEG_Smoothing", 30);
    return j;
}

}  // namespace core
