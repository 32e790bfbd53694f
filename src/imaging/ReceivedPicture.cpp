// Decoding received pictures with a memory source, and saving them as BMP files.
#include "imaging/ReceivedPicture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/OperatorLog.h"
#include "imaging/JpegErrors.h"

// clang-format off
#include <jerror.h>
// clang-format on
#include "imaging/StationPicture.h"

namespace imaging {
namespace {

constexpr std::size_t kWorkBytes = 4096;

// pub must stay the first member, since the callbacks cast codec->src back to this type. total is
// the picture's length, remaining is how many of its bytes are not yet copied into work, and
// refeeds counts the feeds that began at its first byte.
struct JpegMemorySource {
    jpeg_source_mgr pub;
    JOCTET* work;
    const std::uint8_t* data;
    std::size_t total;
    std::size_t remaining;
    int refeeds;
    bool startOfFile;
};

// A damaged picture may be fed again from its start once; after that the decoder has read all
// there is, and a picture that still wants more is dropped instead of being fed forever.
constexpr int kMaxRefeeds = 1;

// Only marks the start; Decompress has already set the read position for each picture.
void InitSource(j_decompress_ptr codec) {
    auto* s = reinterpret_cast<JpegMemorySource*>(codec->src);
    s->startOfFile = true;
}

// After the end the picture is fed again from its first byte: a truncated picture then meets
// its own start marker and the decode fails cleanly.
boolean FillInputBuffer(j_decompress_ptr codec) {
    auto* s = reinterpret_cast<JpegMemorySource*>(codec->src);
    // Decompress sets refeeds to -1, so the first fill counts as feed 0. After the whole picture
    // has been consumed, the next wrap is feed 1. A third wrap exceeds kMaxRefeeds, and ERREXIT
    // jumps to Decompress's setjmp.
    if (s->remaining == 0) {
        if (++s->refeeds > kMaxRefeeds) ERREXIT(codec, JERR_INPUT_EOF);
        s->remaining = s->total;
    }
    const std::size_t count = std::min(s->remaining, kWorkBytes);
    // The offset counts the bytes already copied. For a 10000-byte picture, the first copy takes
    // bytes 0..4095 and leaves remaining at 5904, so the second copy starts at byte 4096.
    std::memcpy(s->work, s->data + (s->total - s->remaining), count);
    s->remaining -= count;
    s->pub.next_input_byte = s->work;
    s->pub.bytes_in_buffer = count;
    s->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr codec, long count) {
    auto* s = reinterpret_cast<JpegMemorySource*>(codec->src);
    if (count <= 0) return;
    auto k = static_cast<std::size_t>(count);
    // A skip longer than the buffered bytes refills as often as needed. Because a fill past the
    // end wraps to the start, a skip beyond the picture ends in the refeed error.
    while (k > s->pub.bytes_in_buffer) {
        k -= s->pub.bytes_in_buffer;
        FillInputBuffer(codec);
    }
    s->pub.next_input_byte += k;
    s->pub.bytes_in_buffer -= k;
}

// Nothing to release: work belongs to the permanent pool and the picture's bytes to the caller.
void TermSource(j_decompress_ptr) {}

// Writes the low byte first. For example, 40 in 4 bytes gives 28 00 00 00 in hex.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// Kept between pictures, so the decompressor and its work buffer are created only once.
struct ReceivedPicture::Decoder {
    jpeg_decompress_struct codec;
    JpegErrorManager errors;
    JpegMemorySource source;
};

namespace {

// Returns 0 when decoded into out, -1 on a codec error or a picture too large for out. Holds
// no object with a destructor, because a codec error jumps back into it.
int Decompress(ReceivedPicture::Decoder& d, const std::uint8_t* data, std::size_t length,
               bool colour, std::uint8_t* out, std::size_t capacity, int& width, int& height) {
    jpeg_decompress_struct& codec = d.codec;
    if (setjmp(d.errors.jump)) {
        core::Log().Trace(std::string("DecodeReceivedPicture: ") + d.errors.message);
        // Aborting rather than destroying leaves the decompressor reusable for the next picture.
        jpeg_abort_decompress(&codec);
        return -1;
    }
    // codec.src is null only on the first decode after creation. work comes from the permanent
    // pool because jpeg_abort_decompress frees the image pool.
    if (codec.src == nullptr) {
        d.source.work = static_cast<JOCTET*>((*codec.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&codec), JPOOL_PERMANENT, kWorkBytes));
        d.source.pub.init_source = InitSource;
        d.source.pub.fill_input_buffer = FillInputBuffer;
        d.source.pub.skip_input_data = SkipInputData;
        d.source.pub.resync_to_restart = jpeg_resync_to_restart;
        d.source.pub.term_source = TermSource;
        codec.src = &d.source.pub;
    }
    d.source.data = data;
    d.source.total = length;
    d.source.remaining = 0;
    d.source.refeeds = -1;
    // No buffered bytes, so the header read begins with a call to FillInputBuffer.
    d.source.pub.bytes_in_buffer = 0;
    d.source.pub.next_input_byte = nullptr;

    jpeg_read_header(&codec, TRUE);
    // The output colour space is set before the dimensions are calculated, so output_components is
    // 3 for RGB and 1 for grey.
    codec.out_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_calc_output_dimensions(&codec);
    const std::size_t w = codec.output_width, h = codec.output_height;
    const std::size_t components = codec.output_components;
    // Checked before decompression starts. A 320 x 240 colour picture needs 230400 bytes and fits
    // the 230410-byte buffer, while a 640 x 480 colour picture needs 921600 and is dropped.
    if (w == 0 || h == 0 || w * h * components > capacity) {
        core::Log().Trace("DecodeReceivedPicture: a picture of " + std::to_string(w) + " x " +
                          std::to_string(h) + " does not fit and is dropped");
        jpeg_abort_decompress(&codec);
        return -1;
    }
    jpeg_start_decompress(&codec);
    const std::size_t rowBytes = w * components;
    JSAMPROW row[1];
    if (colour) {
        // Top-down RGB rows become a bottom-up BGR picture.
        for (std::size_t pos = h; pos-- > 0;) {
            // The first JPEG row, the top, goes to the last buffer row. The swap then turns that
            // row's RGB into BGR in place.
            row[0] = out + pos * rowBytes;
            jpeg_read_scanlines(&codec, row, 1);
            for (std::size_t x = 0; x < w; ++x) std::swap(row[0][3 * x], row[0][3 * x + 2]);
        }
    } else {
        // The grey JPEG is upside down already: rows in order make it bottom-up.
        for (std::size_t pos = 0; pos < h; ++pos) {
            row[0] = out + pos * rowBytes;
            jpeg_read_scanlines(&codec, row, 1);
        }
    }
    jpeg_finish_decompress(&codec);
    // Width and height change only after a successful decode.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return 0;
}

}  // namespace

// The 40-byte header fields, in order: header size, width, height, one plane, bit count,
// compression, image size, two zero resolutions, colours used and zero important colours. The
// 4-byte table entries follow.
std::vector<std::uint8_t> DisplayHeader::Bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(40 + 4 * colourTable.size());
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(width), 4);
    PutLe(out, static_cast<std::uint32_t>(height), 4);
    PutLe(out, 1, 2);
    PutLe(out, static_cast<std::uint32_t>(bitCount), 2);
    PutLe(out, 0, 4);  // no compression
    PutLe(out, imageSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, coloursUsed, 4);
    PutLe(out, 0, 4);
    for (const auto& entry : colourTable) out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

std::vector<std::uint8_t> BitmapFileHeader(std::uint32_t fileSize, std::uint32_t bitsOffset) {
    // 14 bytes: "BM", the file size, two zero reserved 16-bit words written as one 4-byte zero,
    // and the offset of the pixels.
    std::vector<std::uint8_t> out = {'B', 'M'};
    PutLe(out, fileSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, bitsOffset, 4);
    return out;
}

ReceivedPicture::ReceivedPicture() : pixels_(kFrameBufferBytes, 0) {
    PrepareGreyDisplay();
    // The grey header keeps its default of 8 bits per pixel.
    colourHeader_.bitCount = 24;
}

ReceivedPicture::~ReceivedPicture() {
    ReleaseDecoder();
}

int ReceivedPicture::DecodeReceivedPicture(const std::uint8_t* data, std::size_t length,
                                           bool colour) {
    // A call made while a decode is running gets 1 and changes nothing.
    if (decoding_) return 1;
    // An empty picture could never be fed to the decoder.
    if (data == nullptr || length == 0) return -1;
    decoding_ = true;
    if (!decoder_) {
        decoder_ = std::make_unique<Decoder>();
        decoder_->codec.err = UseJpegErrorManager(decoder_->errors);
        // Catches an error raised while the decompressor is being created; decoder_ is dropped, so
        // the next call builds a new one.
        if (setjmp(decoder_->errors.jump)) {
            decoder_.reset();
            decoding_ = false;
            return -1;
        }
        jpeg_create_decompress(&decoder_->codec);
        // A null source tells Decompress to install the memory source.
        decoder_->codec.src = nullptr;
    }
    const int result = Decompress(*decoder_, data, length, colour, pixels_.data(), pixels_.size(),
                                  width_, height_);
    decoding_ = false;
    return result;
}

void ReceivedPicture::ReleaseDecoder() {
    if (decoder_) {
        jpeg_destroy_decompress(&decoder_->codec);
        decoder_.reset();
    }
}

void ReceivedPicture::PrepareGreyDisplay(
    const std::vector<std::array<std::uint8_t, 4>>& panelColours) {
    grey_ = DisplayHeader{};
    // 76800 is 320 x 240 at one byte per pixel.
    grey_.imageSize = 76800;
    grey_.coloursUsed = 256;
    grey_.colourTable.assign(256, {0, 0, 0, 0});
    for (int k = 0; k < 64; ++k) {
        // Entry 0 is white (255) and entry 63 is black (0), matching the inverted six-bit scale;
        // entry 32 gives 255 - 8160/63 = 126. Entries 64..255 stay black.
        const auto g = static_cast<std::uint8_t>(255 - (255 * k) / 63);
        grey_.colourTable[k] = {g, g, g, 0};
    }
    const std::size_t n = std::min<std::size_t>(panelColours.size(), 256);
    for (std::size_t k = 0; k < n; ++k)
        grey_.colourTable[k] = {panelColours[k][0], panelColours[k][1], panelColours[k][2], 0};
}

void ReceivedPicture::MapGreyForDisplay(const GreyTables& tables) {
    // Kind 2 maps 320 x 240 = 76800 bytes; every other kind maps 160 x 120 = 19200 bytes. Both
    // counts plus 10 lie within the buffer.
    const std::size_t count = (kind_ == 2 ? 76800u : 19200u) + 10;
    for (std::size_t i = 0; i < count; ++i) pixels_[i] = tables.displayMap[pixels_[i]];
}

void ReceivedPicture::SaveReceivedPictureBmp(
    const std::string& path, const std::function<void(const std::string&)>& showFailure) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        char text[600];
        std::snprintf(text, sizeof text, kCouldNotOpenFile, path.c_str());
        showFailure(text);
        return;
    }
    // For kinds above 4, the file opened with "wb" is closed and left empty.
    if (kind_ > 4) {
        std::fclose(file);
        return;
    }
    const bool colour = kind_ == 3 || kind_ == 4;
    // Kinds 3 and 4 are colour and 4 is large; among grey kinds only 2 is large, so 0 and 1 are
    // saved as 160 x 120.
    const bool large = colour ? kind_ == 4 : kind_ == 2;
    DisplayHeader& header = colour ? colourHeader_ : grey_;
    header.width = large ? 320 : 160;
    header.height = large ? 240 : 120;
    std::uint32_t tableBytes = 0;
    if (colour) {
        // Each colour row is padded to four bytes: 24 x 160 = 3840 bits gives 480 bytes a row and
        // 57600 in all, and the large picture gives 960 x 240 = 230400.
        header.imageSize = static_cast<std::uint32_t>(((header.bitCount * header.width + 31) / 32) *
                                                      4 * header.height);
    } else {
        header.imageSize =
            static_cast<std::uint32_t>(header.bitCount * header.height * header.width / 8);
        // A coloursUsed of 0 means a full 256-entry table, which is 1024 bytes.
        tableBytes = 4 * (header.coloursUsed ? header.coloursUsed : 256);
    }
    const std::vector<std::uint8_t> fileHeader =
        BitmapFileHeader(header.imageSize + tableBytes + 54, tableBytes + 54);
    std::vector<std::uint8_t> info = header.Bytes();
    // Makes the information block exactly 40 bytes plus tableBytes: a colour file carries no
    // table, and a grey table is padded or cut to coloursUsed entries.
    info.resize(40 + tableBytes, 0);

    if (std::fwrite(fileHeader.data(), 1, fileHeader.size(), file) != fileHeader.size())
        showFailure(kCouldNotSaveFileHeader);
    if (std::fwrite(info.data(), 1, info.size(), file) != info.size())
        showFailure(kCouldNotSaveInfo);
    // The pixel count is capped at the buffer's size. Each failed write is reported, and the
    // remaining writes still run.
    const std::size_t bits = std::min<std::size_t>(header.imageSize, pixels_.size());
    if (std::fwrite(pixels_.data(), 1, bits, file) != bits || std::fflush(file) != 0)
        showFailure(kCouldNotSaveBits);
    std::fclose(file);
}

}  // namespace imaging
