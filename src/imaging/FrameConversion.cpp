// FrameArrived: any source size and format into CurrentFrame at the station's picture size.
#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/StationPicture.h"

namespace imaging {

// The mutex is held for the object's lifetime, and busy is taken only when it is free. Only the
// object that took it clears it, and Acquired tells the caller whether it may use the buffers.
ImageUse::ImageUse(ImageLock& lock) : lock_(lock), hold_(lock.Mutex()) {
    if (!lock_.busy) {
        lock_.busy = true;
        acquired_ = true;
    }
}

ImageUse::~ImageUse() {
    if (acquired_) lock_.busy = false;
}

StationPicture::StationPicture() : tables_(BuildGreyTables()) {}

void StationPicture::Allocate() {
    std::lock_guard hold(lock_.Mutex());
    frame_.assign(kFrameBufferBytes, 0);
    jpeg_.assign(kJpegBufferBytes, 0);
    jpegLength_ = 0;
}

void StationPicture::Release() {
    std::lock_guard hold(lock_.Mutex());
    // Swapping with an empty vector gives up the capacity, which clear would keep.
    std::vector<std::uint8_t>().swap(frame_);
    std::vector<std::uint8_t>().swap(jpeg_);
    jpegLength_ = 0;
}

bool StationPicture::FrameArrived(const platform::VideoFormat& source, int pictureSize,
                                  const std::uint8_t* data, std::size_t n) {
    // Every path returns true, including the paths that drop the frame.
    if (!Allocated()) return true;
    ImageUse use(lock_);
    if (!use.Acquired()) return true;
    // These are set before any check, so a frame that is dropped later still counts as seen and
    // still records its byte count.
    frameSeen_ = true;
    bytesUsed_ = n;

    const int b = source.bitCount;
    const int rowBytesSource = source.width * b / 8;
    // Any other pictureSize keeps the previous width_ and height_.
    if (pictureSize == Small) {
        width_ = 160;
        height_ = 120;
    } else if (pictureSize == Large) {
        width_ = 320;
        height_ = 240;
    }
    const int rowBytesTarget = width_ * b / 8;
    // For example, a large 24-bit picture needs 240 * 960 = 230400 bytes of the buffer.
    if (source.planes != 1 || source.width < 1 || source.height < 1 ||
        static_cast<std::size_t>(height_) * rowBytesTarget > kFrameBufferBytes)
        return true;

    const bool small = width_ == 160;
    // A bit count other than 8, 12 or 24, such as 16, sets NoFrame and leaves the buffer as it
    // was.
    if (b == 8)
        kind_ = small ? GreySmall : GreyLarge;
    else if (b == 12 || b == 24)
        kind_ = small ? ColourSmall : ColourLarge;
    else {
        kind_ = NoFrame;
        return true;
    }

    // A frame shorter than its format says is dropped rather than read past its end.
    const std::size_t needed = b == 12
                                   ? static_cast<std::size_t>(source.width) * source.height * 3 / 2
                                   : static_cast<std::size_t>(rowBytesSource) * source.height;
    // For example, 320x240 at 12 bits needs 115200 bytes, and at 24 bits it needs 230400.
    if (data == nullptr || n < needed) return true;
    // Planar 4:2:0 needs whole chroma pairs; an odd size would read past the last plane.
    if (b == 12 && ((source.width | source.height) & 1)) return true;

    if (b == 12)
        ConvertPlanarYuv(source, data, n);
    else
        CopyWithCropping(source, rowBytesSource, rowBytesTarget, data, n);
    // encoded_ is cleared only when the buffer was actually rewritten.
    encoded_ = false;
    return true;
}

void StationPicture::CopyWithCropping(const platform::VideoFormat& source, int rowBytesSource,
                                      int rowBytesTarget, const std::uint8_t* data, std::size_t n) {
    const int hs = source.height, h = height_;
    // skip is the part of each source row to the right of the target width.
    const int skip = std::max(0, rowBytesSource - rowBytesTarget);
    // The source's first rows are the bottom of a bottom-up picture: a taller source loses them.
    std::size_t read = hs > h ? static_cast<std::size_t>(hs - h) * rowBytesSource : 0;
    const int copied = std::min(rowBytesSource, rowBytesTarget);
    std::uint8_t* out = frame_.data();
    for (int r = 0; r < h; ++r, out += rowBytesTarget) {
        // A shorter source leaves the first h - hs target rows black; for example, a 120-row
        // source into 240 rows blanks rows 0 to 119.
        if (r < h - hs) {
            std::memset(out, 0, rowBytesTarget);
            continue;
        }
        std::memcpy(out, data + read, copied);
        std::memset(out + copied, 0, rowBytesTarget - copied);
        // copied + skip always equals rowBytesSource, so read moves ahead one whole source row per
        // target row.
        read += copied + skip;
    }
}

void StationPicture::ConvertPlanarYuv(const platform::VideoFormat& source, const std::uint8_t* data,
                                      std::size_t n) {
    const int ws = source.width, hs = source.height, w = width_, h = height_;
    // The chroma planes start at 4/6 and 5/6 of n. For a 320x240 frame of exactly 115200 bytes,
    // they start at 76800 and 96000.
    const std::uint8_t* c1 = data + 4 * n / 6;
    const std::uint8_t* c2 = data + 5 * n / 6;
    const int chromaStride = ws / 2;

    // The tables are fixed point with 16 fraction bits. A chroma value of 128 adds 0 to every
    // channel; for example, t3[128] is 0 and t4[128] >> 16 is 0.
    std::array<int, 256> t1, t2, t3, t4;
    for (int i = 0; i < 256; ++i) {
        t1[i] = (91881 * i - 11728000) >> 16;
        t2[i] = (116130 * i - 14831872) >> 16;
        t3[i] = 5990656 - 46802 * i;
        t4[i] = 2919680 - 22554 * i;
    }
    auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };

    const int s = std::max(0, hs - h);
    const int columns = std::min(ws, w);
    std::uint8_t* out = frame_.data();
    for (int j = 0; j < h; ++j) {
        // Output rows run from the source's last row upward, skipping its last s rows. A shorter
        // source stops after hs rows and leaves the rest of the buffer as it was.
        const int y = hs - 1 - j - s;
        if (y < 0) break;
        const std::uint8_t* luma = data + static_cast<std::size_t>(y) * ws;
        // Each chroma sample serves two luma rows and two luma columns.
        const std::uint8_t* a = c1 + static_cast<std::size_t>(y / 2) * chromaStride;
        const std::uint8_t* d = c2 + static_cast<std::size_t>(y / 2) * chromaStride;
        for (int x = 0; x < columns; ++x, out += 3) {
            const int yv = luma[x], av = a[x / 2], dv = d[x / 2];
            out[0] = clamp(yv + t1[av]);
            out[1] = clamp(yv + ((t4[dv] + t3[av]) >> 16));
            out[2] = clamp(yv + t2[dv]);
        }
        // When the source is narrower than the picture, the rest of each row is blacked out.
        if (w > columns) {
            std::memset(out, 0, 3 * static_cast<std::size_t>(w - columns));
            out += 3 * (w - columns);
        }
    }
}

}  // namespace imaging
