// Bitmap file loading.
#include "core/BitmapFile.h"

#include <cstdlib>

#include "core/AtomicFile.h"

namespace core {
namespace {

std::int32_t ReadLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened to unsigned before the shift so bit 31 cannot overflow a signed int.
    // The cast back to int32 keeps negative values such as a top-down height.
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

}  // namespace

std::optional<BitmapFile> LoadBitmapFile(const std::string& path) {
    constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    std::string data;
    // Reading up to one byte past the limit lets a file of exactly 16 MiB pass while any larger
    // file is rejected.
    if (!ReadWholeFile(path, data, kMaxBytes + 1) || data.size() > kMaxBytes) return std::nullopt;
    // 14-byte file header + at least a 40-byte info header.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    BitmapFile bmp;
    bmp.bytes.assign(data.begin(), data.end());
    // Offsets 18, 22 and 28 are the width, height and bit count of the BITMAPINFOHEADER that
    // follows the 14-byte file header.
    bmp.width = ReadLe32(bmp.bytes, 18);
    bmp.height = ReadLe32(bmp.bytes, 22);
    bmp.bitsPerPixel = bmp.bytes[28] | (bmp.bytes[29] << 8);
    return bmp;
}

}  // namespace core
