// Whole-file replacement that a crash can never tear: write a temporary file beside the target,
// fsync it, rename it over the target, fsync the folder.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Returns 0 on success, otherwise the errno of the step that failed. A new file gets `mode`;
// an existing file keeps its permission bits.
int WriteFileAtomically(const std::string& path, std::string_view contents, unsigned mode = 0644);

// Reads a whole file, at most maxBytes. False when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes);

}  // namespace core
