// Windows device-independent bitmap files as the panel uses them: read whole into memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

struct BitmapFile {
    std::vector<std::uint8_t> bytes;  // the whole file, starting with "BM"
    int width = 0;
    int height = 0;  // positive: bottom-up rows
    int bitsPerPixel = 0;
};

// The file read whole; nothing when it cannot be opened, does not start with "BM", is larger
// than 16 MiB or is too short for its headers (such a file counts as missing).
std::optional<BitmapFile> LoadBitmapFile(const std::string& path);

}  // namespace core
