// The camera vendors' driver settings files (QUICKCAM.INI, QCCOLOR.INI, VVLCPIA.INI), kept in
// the folder [DRIVER] VendorDir (default RootDir/vendor). The drivers read them when a capture
// window connects; the station only reads and writes their keys.
#pragma once

#include <string>
#include <string_view>

namespace imaging {

inline constexpr char kQuickCamFile[] = "QUICKCAM.INI";
inline constexpr char kColorQuickCamFile[] = "QCCOLOR.INI";
inline constexpr char kVisionFile[] = "VVLCPIA.INI";
inline constexpr char kQuickCamSection[] = "quickcam";
inline constexpr char kColorQuickCamSection[] = "ColorQCam";
inline constexpr char kVisionSection[] = "PPC";
// The section named after the program.
inline constexpr char kAppSection[] = "SandPiper";

class VendorFiles {
public:
    explicit VendorFiles(std::string folder) : folder_(std::move(folder)) {}

    // The folder from the profile: [DRIVER] VendorDir, else RootDir/vendor.
    static std::string FolderFromProfile(const std::string& vendorDir, const std::string& rootDir);

    const std::string& Folder() const { return folder_; }
    std::string PathOf(std::string_view file) const;
    // The file exists and may be written.
    bool CanUpdate(std::string_view file) const;
    int GetInt(std::string_view file, std::string_view section, std::string_view key,
               int defaultValue) const;
    bool Write(std::string_view file, std::string_view section, std::string_view key,
               std::string_view value);
    bool WriteInt(std::string_view file, std::string_view section, std::string_view key, int value);

private:
    std::string folder_;
};

}  // namespace imaging
