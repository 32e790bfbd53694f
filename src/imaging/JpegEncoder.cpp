// EncodeCurrentFrame: CurrentFrame to CurrentJpeg through the JPEG library's version 6
// interface, with a memory destination that never writes past CurrentJpeg.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/OperatorLog.h"
#include "imaging/JpegErrors.h"
#include "imaging/StationPicture.h"

namespace imaging {
namespace {

constexpr std::size_t kWorkBytes = 4096;

struct JpegMemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET* work;
    std::uint8_t* target;
    std::size_t capacity;
    std::size_t total;
    bool overflow;
};

// Appends what the compressor filled; a picture that outgrows the target is marked, never cut
// or written past the end.
void Append(JpegMemoryDestination* d, std::size_t count) {
    if (d->overflow || d->total + count > d->capacity)
        d->overflow = true;
    else
        std::memcpy(d->target + d->total, d->work, count);
    d->total += count;
}

void InitDestination(j_compress_ptr codec) {
    auto* d = reinterpret_cast<JpegMemoryDestination*>(codec->dest);
    d->work = static_cast<JOCTET*>(
        (*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_IMAGE, kWorkBytes));
    d->total = 0;
    d->overflow = false;
    d->pub.next_output_byte = d->work;
    d->pub.free_in_buffer = kWorkBytes;
}

boolean EmptyOutputBuffer(j_compress_ptr codec) {
    auto* d = reinterpret_cast<JpegMemoryDestination*>(codec->dest);
    Append(d, kWorkBytes);
    d->pub.next_output_byte = d->work;
    d->pub.free_in_buffer = kWorkBytes;
    return TRUE;
}

void TermDestination(j_compress_ptr codec) {
    auto* d = reinterpret_cast<JpegMemoryDestination*>(codec->dest);
    if (d->pub.free_in_buffer < kWorkBytes) Append(d, kWorkBytes - d->pub.free_in_buffer);
}

// Compresses rows of the frame; returns the compressed length, 0 on a codec error and
// SIZE_MAX when the picture did not fit. Holds no object with a destructor, because a codec
// error jumps back into it.
std::size_t Compress(std::uint8_t* frame, int width, int height, bool colour, int quality,
                     int smoothing, std::uint8_t* target, std::size_t capacity) {
    jpeg_compress_struct codec;
    JpegErrorManager errors;
    JpegMemoryDestination dest;
    codec.err = UseJpegErrorManager(errors);
    if (setjmp(errors.jump)) {
        core::Log().Trace(std::string("EncodeCurrentFrame: ") + errors.message);
        jpeg_destroy_compress(&codec);
        return 0;
    }
    jpeg_create_compress(&codec);
    codec.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    codec.input_components = colour ? 3 : 1;
    codec.image_width = static_cast<JDIMENSION>(width);
    codec.image_height = static_cast<JDIMENSION>(height);
    jpeg_set_defaults(&codec);
    jpeg_default_colorspace(&codec);
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    dest.target = target;
    dest.capacity = capacity;
    dest.total = 0;
    dest.overflow = false;
    codec.dest = &dest.pub;
    codec.err->trace_level = 0;
    codec.dct_method = JDCT_IFAST;
    // The picture keeps its own colour space: RGB is written as R, G, B components with an
    // Adobe marker rather than converted to YCbCr.
    jpeg_set_colorspace(&codec, codec.in_color_space);
    codec.smoothing_factor = std::clamp(smoothing, 0, 100);
    jpeg_set_quality(&codec, quality, FALSE);
    jpeg_start_compress(&codec, TRUE);

    const int rowBytes = width * (colour ? 3 : 1);
    JSAMPROW row[1];
    if (colour) {
        // Bottom-up BGR rows become top-down RGB: the JPEG's first row is the top.
        for (int r = height - 1; r >= 0; --r) {
            std::uint8_t* p = frame + static_cast<std::size_t>(r) * rowBytes;
            for (int x = 0; x < width; ++x) std::swap(p[3 * x], p[3 * x + 2]);
            row[0] = p;
            jpeg_write_scanlines(&codec, row, 1);
        }
    } else {
        // Grey rows go out in memory order: the grey JPEG holds the picture upside down, and
        // its receivers store it into a bottom-up buffer.
        for (int r = 0; r < height; ++r) {
            row[0] = frame + static_cast<std::size_t>(r) * rowBytes;
            jpeg_write_scanlines(&codec, row, 1);
        }
    }
    jpeg_finish_compress(&codec);
    const std::size_t length = dest.overflow ? SIZE_MAX : dest.total;
    jpeg_destroy_compress(&codec);
    return length;
}

}  // namespace

void StationPicture::EncodeCurrentFrame(bool colour, const core::JpegSettings& settings) {
    if (!Allocated() || encoded_) return;
    encoded_ = true;
    const int pixels = width_ * height_;
    std::uint8_t* f = frame_.data();
    if (kind_ == NoFrame) {
        jpegLength_ = 0;
        return;
    }
    if (kind_ <= GreyLarge && colour) {
        // Downwards, so that the expansion can run in place.
        for (int i = pixels - 1; i >= 0; --i) {
            const std::uint8_t g = tables_.sixBitExpand[f[i]];
            f[3 * i] = f[3 * i + 1] = f[3 * i + 2] = g;
        }
    } else if (kind_ >= ColourSmall && !colour) {
        for (int i = 0; i < pixels; ++i) {
            const std::uint8_t* p = f + 3 * i;
            const int v =
                static_cast<int>((0.257 * p[0] + 0.504 * p[1] + 0.098 * p[2] + 16) * 0.25);
            f[i] = tables_.sixBitReduce[v];
        }
    }
    const std::size_t length = Compress(f, width_, height_, colour, settings.quality,
                                        settings.smoothing, jpeg_.data(), jpeg_.size());
    if (length == SIZE_MAX) {
        core::Log().Trace("EncodeCurrentFrame: the compressed picture exceeds " +
                          std::to_string(kJpegBufferBytes) + " bytes and is not sent");
        jpegLength_ = 0;
    } else {
        jpegLength_ = length;
    }
}

bool StationPicture::SaveCurrentJpeg(const std::string& path, const core::JpegSettings& settings) {
    ImageUse use(lock_);
    if (!use.Acquired() || !Allocated()) return false;
    EncodeCurrentFrame(true, settings);
    if (jpegLength_ == 0) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg_.data()),
              static_cast<std::streamsize>(jpegLength_));
    return static_cast<bool>(out.flush());
}

}  // namespace imaging
