// An operator site's last received picture: decoded from the link's JPEG into a bottom-up
// buffer, prepared for drawing with its bitmap headers, and saved as a BMP file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/GreyTables.h"

namespace imaging {

inline constexpr char kCouldNotOpenFile[] = "Could not open file %s";
inline constexpr char kCouldNotSaveFileHeader[] = "Could not save bitmap fileheader!";
inline constexpr char kCouldNotSaveInfo[] = "Could not save bitmap info!";
inline constexpr char kCouldNotSaveBits[] = "Could not save bitmap bits!";

// A bitmap information header (40 bytes) with an optional colour table, as little-endian bytes.
struct DisplayHeader {
    int width = 320;
    int height = 240;
    int bitCount = 8;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::array<std::uint8_t, 4>> colourTable;  // blue, green, red, 0

    std::vector<std::uint8_t> Bytes() const;
};

// The 14-byte bitmap file header: "BM", the file's size and where its pixels start.
std::vector<std::uint8_t> BitmapFileHeader(std::uint32_t fileSize, std::uint32_t bitsOffset);

class ReceivedPicture {
public:
    ReceivedPicture();
    ~ReceivedPicture();

    // Decodes a received JPEG into the buffer: 0 when decoded, 1 when a decode is already
    // running, -1 when the picture was dropped (not a JPEG, damaged, or too large for the
    // buffer); a dropped picture leaves the previous contents in place.
    int DecodeReceivedPicture(const std::uint8_t* data, std::size_t length, bool colour);
    // Releases the decompressor (shutdown).
    void ReleaseDecoder();

    // The grey display header with its colour table; the panel bitmap's colours, when given,
    // replace the first entries (at most 256).
    void PrepareGreyDisplay(const std::vector<std::array<std::uint8_t, 4>>& panelColours = {});
    // Grey pictures are drawn through the display map: the picture plus 10 bytes.
    void MapGreyForDisplay(const GreyTables& tables);

    // Writes the last picture as a BMP file; every failure text goes to showFailure.
    void SaveReceivedPictureBmp(const std::string& path,
                                const std::function<void(const std::string&)>& showFailure);

    void SetKind(int kind) { kind_ = kind; }
    int Kind() const { return kind_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::uint8_t* Pixels() const { return pixels_.data(); }
    DisplayHeader& GreyHeader() { return grey_; }
    DisplayHeader& ColourHeader() { return colourHeader_; }

    struct Decoder;

private:
    std::vector<std::uint8_t> pixels_;
    int kind_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool decoding_ = false;
    std::unique_ptr<Decoder> decoder_;
    DisplayHeader grey_;
    DisplayHeader colourHeader_;
};

}  // namespace imaging
