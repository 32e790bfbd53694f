// CurrentJpeg as an independent decoder (djpeg) and the file's own markers see it, and the
// received-picture decoder's outcomes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FakeCapture.h"
#include "imaging/ReceivedPicture.h"
#include "imaging/StationPicture.h"
#include "unit/FreshDir.h"

namespace imaging {
namespace {

using testing::Format;

// Holds the picture's lock through encoding and through the copy, because Jpeg() and JpegLength()
// point into the picture's own buffer. An empty vector means no JPEG was produced.
std::vector<std::uint8_t> Encode(StationPicture& picture, bool colour,
                                 core::JpegSettings settings = {}) {
    ImageUse use(picture.Lock());
    picture.EncodeCurrentFrame(colour, settings);
    return {picture.Jpeg(), picture.Jpeg() + picture.JpegLength()};
}

// What Djpeg read back: the PNM magic ("P6" for colour, "P5" for grey), the size, and the raw
// samples in top-down row order.
struct Decoded {
    std::string magic;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes with djpeg into PNM.
Decoded Djpeg(const std::vector<std::uint8_t>& jpeg) {
    // mkstemp overwrites the XXXXXX in place, so afterwards `in` names the real input file, and
    // the output path is built from that name.
    char in[] = "/tmp/imaging-jpeg-XXXXXX";
    const int fd = mkstemp(in);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, jpeg.data(), jpeg.size()), static_cast<ssize_t>(jpeg.size()));
    close(fd);
    const std::string out = std::string(in) + ".pnm";
    const std::string command = "djpeg -pnm -outfile " + out + " " + in;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out, std::ios::binary);
    Decoded d;
    int maxValue = 0;
    // The header is four whitespace-separated fields. get() then skips the single whitespace byte
    // that ends the header, so `pixels` starts at the first sample.
    file >> d.magic >> d.width >> d.height >> maxValue;
    file.get();
    d.pixels.assign(std::istreambuf_iterator<char>(file), {});
    std::remove(in);
    std::remove(out.c_str());
    return d;
}

// The segments before the scan: marker -> payload.
std::vector<std::pair<int, std::vector<std::uint8_t>>> Segments(
    const std::vector<std::uint8_t>& j) {
    std::vector<std::pair<int, std::vector<std::uint8_t>>> out;
    // Starts at 2 to skip the start-of-image marker. The loop stops at start-of-scan or at any
    // byte that is not 0xFF.
    std::size_t i = 2;
    while (i + 4 <= j.size() && j[i] == 0xFF && j[i + 1] != 0xDA) {
        // The stored length counts its own two bytes, so the payload is len - 2 bytes starting at
        // i + 4. For FF E0 00 10 that is 14 bytes, and the next marker sits 18 bytes on.
        const int len = j[i + 2] << 8 | j[i + 3];
        out.emplace_back(j[i + 1],
                         std::vector<std::uint8_t>(j.begin() + i + 4, j.begin() + i + 2 + len));
        i += 2 + len;
    }
    return out;
}

// A bottom-up BGR frame whose top half is red and bottom half blue.
std::vector<std::uint8_t> RedOverBlue(int w, int h) {
    std::vector<std::uint8_t> f(static_cast<std::size_t>(w) * h * 3);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &f[(static_cast<std::size_t>(r) * w + x) * 3];
            // Row 0 is the bottom of the picture, so rows from h / 2 upward form the top half.
            // With h = 240, rows 120 to 239 are red (byte 2) and rows 0 to 119 are blue (byte 0).
            const bool top = r >= h / 2;
            p[0] = top ? 0 : 255;
            p[1] = 0;
            p[2] = top ? 255 : 0;
        }
    return f;
}

struct Jpeg : ::testing::Test {
    // The picture's buffers are allocated before any frame arrives.
    Jpeg() { picture.Allocate(); }
    // size defaults to Large; only the grey test passes Small.
    void Arrive(const std::vector<std::uint8_t>& src, int w, int h, int bits, int size = Large) {
        picture.FrameArrived(Format(w, h, bits), size, src.data(), src.size());
    }
    StationPicture picture;
};

TEST_F(Jpeg, ColourPictureIsRgbWithAdobeMarkerAndTopRowFirst) {
    Arrive(RedOverBlue(320, 240), 320, 240, 24);
    const auto jpeg = Encode(picture, true);
    ASSERT_GT(jpeg.size(), 100u);
    bool adobe = false, jfif = false;
    for (const auto& [marker, payload] : Segments(jpeg)) {
        // An Adobe APP14 segment must be present and a JFIF APP0 segment absent, with the colour
        // components labelled R, G and B.
        if (marker == 0xEE && std::string(payload.begin(), payload.begin() + 5) == "Adobe")
            adobe = true;
        if (marker == 0xE0) jfif = true;
        // In the frame header the component count sits at payload byte 5, after precision, height
        // and width. Each component then takes three bytes: id, sampling and table.
        if (marker == 0xC0 || marker == 0xC1) {
            ASSERT_EQ(payload[5], 3);  // components
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(payload[6 + 3 * c], "RGB"[c]);
                EXPECT_EQ(payload[7 + 3 * c], 0x11);  // sampled 1 x 1
            }
        }
    }
    EXPECT_TRUE(adobe);
    EXPECT_FALSE(jfif);
    // PNM rows run top-down in R, G, B order. So byte 0 is the red of the top-left pixel and the
    // last byte is the blue of the bottom-right pixel.
    const Decoded d = Djpeg(jpeg);
    EXPECT_EQ(d.magic, "P6");
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 240);
    ASSERT_EQ(d.pixels.size(), 320u * 240 * 3);
    EXPECT_GT(d.pixels[0], 200);  // top-left is red
    EXPECT_LT(d.pixels[2], 50);
    EXPECT_GT(d.pixels.back(), 200);  // bottom-right is blue
}

TEST_F(Jpeg, GreyPictureIsOneComponentJfifStoredUpsideDown) {
    // Top half black, bottom half white in the frame; the grey JPEG starts with the bottom.
    auto colour = RedOverBlue(160, 120);
    // Byte 2 is red in BGR. The red top half therefore becomes black (0) and the blue bottom half
    // becomes white (255).
    for (std::size_t i = 0; i < colour.size(); i += 3)
        colour[i] = colour[i + 1] = colour[i + 2] = colour[i + 2] ? 0 : 255;
    Arrive(colour, 160, 120, 24, Small);
    const auto jpeg = Encode(picture, false);
    const Decoded d = Djpeg(jpeg);
    EXPECT_EQ(d.magic, "P5");
    EXPECT_EQ(d.width, 160);
    EXPECT_EQ(d.height, 120);
    // White (all 255) reduces to 5, black (all 0) to 59; the first row is the bottom (white).
    EXPECT_NEAR(d.pixels.front(), 5, 3);
    EXPECT_NEAR(d.pixels.back(), 59, 3);
    // The grey file opens with the JFIF APP0 segment.
    EXPECT_EQ(Segments(jpeg).front().first, 0xE0);
}

TEST_F(Jpeg, GreyFrameEncodedInColourExpandsTheSixBitScale) {
    std::vector<std::uint8_t> grey(320 * 240);
    // The values 0, 63 and 64 repeat across the pixels; 64 lies just outside a six-bit range.
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 63 : 64;
    Arrive(grey, 320, 240, 8);
    Encode(picture, true);
    // The expansion ran in place before the rows were written (and swapped, which keeps grey).
    const std::uint8_t* f = picture.Frame();
    for (int i : {0, 1, 2, 3000, 76799}) {
        // Traced from the expectations: 0 becomes 252, 63 becomes 0 and 64 stays 64. Pixel 3000
        // has i % 3 == 0, so it expects 252; pixel 76799, the last one, has i % 3 == 2, so it
        // expects 64.
        const int expected = i % 3 == 0 ? 252 : i % 3 == 1 ? 0 : 64;
        EXPECT_EQ(f[3 * i], expected);
        EXPECT_EQ(f[3 * i + 2], expected);
    }
}

TEST_F(Jpeg, OneEncodingPerFrameWhateverTheSecondRequestAsks) {
    Arrive(RedOverBlue(320, 240), 320, 240, 24);
    // The first request fixes the encoding. The colour request on the same frame gets the same
    // bytes back.
    const auto grey = Encode(picture, false);
    const auto colour = Encode(picture, true);
    EXPECT_EQ(grey, colour);
    // Only a new arrival allows a fresh encoding.
    Arrive(RedOverBlue(320, 240), 320, 240, 24);
    EXPECT_NE(Encode(picture, true), grey);
}

TEST_F(Jpeg, PictureLargerThanTheBufferIsNeverCut) {
    std::vector<std::uint8_t> noise(320 * 240 * 3);
    // A fixed seed keeps the noise, and so the encoded size, the same from run to run.
    std::mt19937 random(7);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    Arrive(noise, 320, 240, 24);
    // Only the first settings field differs between the two calls. At 100 the result does not fit
    // and comes back empty rather than truncated; at 30 it fits. The frame is sent again in
    // between because each frame is encoded only once.
    EXPECT_TRUE(Encode(picture, true, {100, 0}).empty());
    Arrive(noise, 320, 240, 24);
    EXPECT_FALSE(Encode(picture, true, {30, 0}).empty());
}

TEST_F(Jpeg, ReceivedColourPictureBecomesBottomUpBgr) {
    Arrive(RedOverBlue(320, 240), 320, 240, 24);
    const auto jpeg = Encode(picture, true);
    ReceivedPicture received;
    // A return of 0 means the picture was decoded.
    ASSERT_EQ(received.DecodeReceivedPicture(jpeg.data(), jpeg.size(), true), 0);
    EXPECT_EQ(received.Width(), 320);
    const std::uint8_t* p = received.Pixels();
    EXPECT_GT(p[0], 200);  // bottom row first: blue in byte 0
    EXPECT_LT(p[2], 50);
    // Rows are 320 * 3 = 960 bytes and are stored bottom-up, so row 239 is the top of the picture.
    const std::uint8_t* top = p + 239 * 960;
    EXPECT_GT(top[2], 200);  // top row: red in byte 2
}

TEST_F(Jpeg, DamagedPicturesAreDroppedAndTheDecoderKeepsWorking) {
    Arrive(RedOverBlue(320, 240), 320, 240, 24);
    const auto jpeg = Encode(picture, true);
    ReceivedPicture received;
    const std::vector<std::uint8_t> garbage(5000, 0x5A);
    const std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    EXPECT_EQ(received.DecodeReceivedPicture(garbage.data(), garbage.size(), true), -1);
    // A zero length fails the same way garbage does.
    EXPECT_EQ(received.DecodeReceivedPicture(garbage.data(), 0, true), -1);
    // The outcome of the truncated picture is left unchecked; only the decoder's recovery
    // afterwards is tested.
    received.DecodeReceivedPicture(truncated.data(), truncated.size(), true);
    EXPECT_EQ(received.DecodeReceivedPicture(jpeg.data(), jpeg.size(), true), 0);
    EXPECT_EQ(received.Height(), 240);
}

TEST(ReceivedPictureTest, PictureTooLargeForTheBufferIsDropped) {
    // A 400 x 300 picture would overrun the 320 x 240 buffer.
    ReceivedPicture received;
    const auto dir = unit_testing::FreshDir("imaging-big");
    const std::string pgm = dir / "big.pgm", jpg = dir / "big.jpg";
    {
        std::ofstream f(pgm, std::ios::binary);
        // Writes a 400 x 300 mid-grey PGM, which cjpeg then compresses into an ordinary JPEG.
        f << "P5 400 300 255\n" << std::string(400 * 300, '\x80');
    }
    ASSERT_EQ(std::system(("cjpeg -outfile " + jpg + " " + pgm).c_str()), 0);
    std::ifstream in(jpg, std::ios::binary);
    const std::vector<std::uint8_t> jpeg(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(received.DecodeReceivedPicture(jpeg.data(), jpeg.size(), true), -1);
    // The same bytes are accepted when the last argument is false.
    EXPECT_EQ(received.DecodeReceivedPicture(jpeg.data(), jpeg.size(), false), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace imaging
