// File names in the installation. Settings may carry Windows-style names; the installation's
// folders are looked up without regard to case, so "TEMP" and "temp" are one folder.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Backslashes become slashes.
std::string NativePath(std::string_view path);
// dir + "/" + name, where an existing entry of dir whose name differs only in case is used.
std::string JoinPath(std::string_view dir, std::string_view name);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// The folder part of a path ("." when there is none).
std::string FolderOf(std::string_view path);
// The absolute form of a path (unchanged when it cannot be resolved).
std::string AbsolutePath(const std::string& path);

}  // namespace core
