// Reads and writes of the vendor files, through the same INI store as the profile.
#include "imaging/VendorFiles.h"

#include <unistd.h>

#include "core/Paths.h"
#include "core/Profile.h"

namespace imaging {

// A non-empty vendorDir is used as given, only converted by NativePath; otherwise the folder is
// "vendor" joined under the native form of rootDir.
std::string VendorFiles::FolderFromProfile(const std::string& vendorDir,
                                           const std::string& rootDir) {
    if (!vendorDir.empty()) return core::NativePath(vendorDir);
    return core::JoinPath(core::NativePath(rootDir), "vendor");
}

std::string VendorFiles::PathOf(std::string_view file) const {
    return core::JoinPath(folder_, file);
}

bool VendorFiles::CanUpdate(std::string_view file) const {
    const std::string path = PathOf(file);
    // Both conditions must hold: a missing path or a non-regular file gives false, and access()
    // checks write permission for the process's real user and group.
    return core::IsRegularFile(path) && ::access(path.c_str(), W_OK) == 0;
}

int VendorFiles::GetInt(std::string_view file, std::string_view section, std::string_view key,
                        int defaultValue) const {
    const std::string path = PathOf(file);
    // A missing file returns defaultValue at once, without opening a Profile on it.
    if (!core::IsRegularFile(path)) return defaultValue;
    core::Profile ini(path);
    return ini.GetInt(section, key, defaultValue);
}

bool VendorFiles::Write(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) {
    // Unlike CanUpdate and GetInt, nothing checks the file first; success is whatever WriteString
    // reports.
    core::Profile ini(PathOf(file));
    return ini.WriteString(section, key, value);
}

bool VendorFiles::WriteInt(std::string_view file, std::string_view section, std::string_view key,
                           int value) {
    // The integer is stored as decimal text, for example -5 as "-5", in the form GetInt reads
    // back.
    return Write(file, section, key, std::to_string(value));
}

}  // namespace imaging
