// Frame conversion into CurrentFrame: cropping, padding, planar YUV and the grey tables.
#include <gtest/gtest.h>

#include <vector>

#include "FakeCapture.h"
#include "imaging/GreyTables.h"
#include "imaging/StationPicture.h"

namespace imaging {
namespace {

using testing::Format;

// A source whose every byte tells its position: row r, byte c -> (r * 7 + c) % 251.
std::vector<std::uint8_t> NumberedSource(int rowBytes, int rows) {
    // Row r, byte c holds (r * 7 + c) % 251; for example row 1, byte 0 is 7. A copied byte
    // therefore shows where it came from.
    std::vector<std::uint8_t> v(static_cast<std::size_t>(rowBytes) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < rowBytes; ++c) v[r * rowBytes + c] = (r * 7 + c) % 251;
    return v;
}

struct Picture : ::testing::Test {
    // Allocates the buffers up front, since frames are ignored without them.
    Picture() { picture.Allocate(); }
    StationPicture picture;
};

// Each case names an input and its expected expand, reduce and display values. Below 64, expand
// gives (63 - x) * 4 (0 to 252, 1 to 248) and reduce gives 63 - x. From 64 on both return the
// input. From 69 on the display map does too.
TEST(GreyTablesTest, MapTheEdgesOfTheSixBitScale) {
    const GreyTables t = BuildGreyTables();
    struct Case {
        int x, expand, reduce, display;
    } cases[] = {{0, 252, 63, 255}, {1, 248, 62, 127}, {63, 0, 0, 21},      {64, 64, 64, 19},
                 {68, 68, 68, 12},  {69, 69, 69, 69},  {255, 255, 255, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(t.sixBitExpand[c.x], c.expand) << c.x;
        EXPECT_EQ(t.sixBitReduce[c.x], c.reduce) << c.x;
        EXPECT_EQ(t.displayMap[c.x], c.display) << c.x;
    }
}

// A 352 x 288 source has 1056-byte rows and the output 960-byte rows. Output row r comes from
// source row r + 48, the first 960 bytes of each row are kept, and the rest is dropped.
TEST_F(Picture, LargerSourceIsCroppedToItsTopRowsAndLeftColumns) {
    const auto src = NumberedSource(352 * 3, 288);
    picture.FrameArrived(Format(352, 288, 24), Large, src.data(), src.size());
    EXPECT_EQ(picture.Kind(), ColourLarge);
    const std::uint8_t* f = picture.Frame();
    // The first 48 source rows (the bottom of the picture) are skipped.
    for (int r : {0, 1, 239})
        for (int c : {0, 959}) EXPECT_EQ(f[r * 960 + c], src[(r + 48) * 1056 + c]) << r << "," << c;
}

// The 160 x 120 source fills the last 120 output rows and their first 480 bytes. The earlier rows
// and the right half stay 0.
TEST_F(Picture, SmallerSourceIsPaddedWithBlack) {
    const auto src = NumberedSource(160 * 3, 120);
    picture.FrameArrived(Format(160, 120, 24), Large, src.data(), src.size());
    const std::uint8_t* f = picture.Frame();
    for (int r = 0; r < 120; ++r) EXPECT_EQ(f[r * 960 + 17], 0) << r;
    EXPECT_EQ(f[120 * 960 + 0], src[0]);
    EXPECT_EQ(f[239 * 960 + 479], src[119 * 480 + 479]);
    EXPECT_EQ(f[239 * 960 + 480], 0);
    EXPECT_EQ(f[239 * 960 + 959], 0);
}

// An 8-bit source at Small size gives the GreySmall kind and a 160-pixel width, and its bytes are
// copied one for one.
TEST_F(Picture, GreySourceKeepsOneBytePerPixel) {
    const auto src = NumberedSource(160, 120);
    picture.FrameArrived(Format(160, 120, 8), Small, src.data(), src.size());
    EXPECT_EQ(picture.Kind(), GreySmall);
    EXPECT_EQ(picture.Width(), 160);
    EXPECT_EQ(picture.Frame()[119 * 160 + 159], src[119 * 160 + 159]);
}

TEST_F(Picture, PlanarYuvTakesChromaFromItsOffsetsAndStartsWithTheLastLumaRow) {
    // 115200 = 320 x 240 x 1.5 bytes: a 76800-byte luma plane, then two 160 x 120 chroma planes of
    // 19200 bytes each, at 76800 and 96000.
    const std::size_t n = 115200;
    std::vector<std::uint8_t> src(n, 128);
    // The last luma row is bright, the chroma row under it is marked in both planes.
    for (int x = 0; x < 320; ++x) src[239 * 320 + x] = 200;
    for (int x = 0; x < 160; ++x) {
        src[76800 + 119 * 160 + x] = 160;  // first chroma plane
        src[96000 + 119 * 160 + x] = 90;   // second chroma plane
    }
    picture.FrameArrived(Format(320, 240, 12), Large, src.data(), n);
    EXPECT_EQ(picture.Kind(), ColourLarge);
    const std::uint8_t* f = picture.Frame();
    // At chroma 160 this is (14700960 - 11728000) >> 16 = 45, so f[0] is 245 and f[960] is 173.
    const int t1 = (91881 * 160 - 11728000) >> 16;
    const int t2 = (116130 * 90 - 14831872) >> 16;
    const int g = ((2919680 - 22554 * 90) + (5990656 - 46802 * 160)) >> 16;
    EXPECT_EQ(f[0], std::min(255, 200 + t1));
    EXPECT_EQ(f[1], std::clamp(200 + g, 0, 255));
    EXPECT_EQ(f[2], std::clamp(200 + t2, 0, 255));
    // The next output row comes from luma row 238, still chroma row 119.
    EXPECT_EQ(f[960], std::min(255, 128 + t1));
    // The top row of the picture is the last in memory: neutral grey.
    EXPECT_EQ(f[239 * 960], 128);
}

// Holding the lock through ImageUse makes FrameArrived drop the second frame. Once the lock is
// released, the same frame replaces the first.
TEST_F(Picture, FrameArrivingWhileTheEncoderWorksIsDropped) {
    const auto first = NumberedSource(320 * 3, 240);
    picture.FrameArrived(Format(320, 240, 24), Large, first.data(), first.size());
    std::vector<std::uint8_t> second(first.size(), 9);
    {
        ImageUse encoder(picture.Lock());
        ASSERT_TRUE(encoder.Acquired());
        picture.FrameArrived(Format(320, 240, 24), Large, second.data(), second.size());
        EXPECT_EQ(picture.Frame()[5], first[5]);
    }
    picture.FrameArrived(Format(320, 240, 24), Large, second.data(), second.size());
    EXPECT_EQ(picture.Frame()[5], 9);
}

// None of these frames changes the stored bytes. The 16-bit frame sets the kind to NoFrame, while
// the short and odd-sized frames leave ColourLarge in place.
TEST_F(Picture, UnusableFramesChangeNothing) {
    const auto good = NumberedSource(320 * 3, 240);
    picture.FrameArrived(Format(320, 240, 24), Large, good.data(), good.size());
    std::vector<std::uint8_t> other(400 * 300 * 4, 77);
    struct Case {
        platform::VideoFormat format;
        std::size_t bytes;
        int kind;
    } cases[] = {
        {Format(320, 240, 16), 153600, NoFrame},         // unsupported bit count
        {Format(320, 240, 24), 1000, ColourLarge},       // shorter than its format
        {Format(321, 241, 12), 321 * 241, ColourLarge},  // odd planar size
    };
    for (const Case& c : cases) {
        picture.FrameArrived(c.format, Large, other.data(), c.bytes);
        EXPECT_EQ(picture.Kind(), c.kind);
        EXPECT_EQ(picture.Frame()[5], good[5]);
    }
    // A 24-bit format with two planes is rejected as well.
    platform::VideoFormat twoPlanes = Format(320, 240, 24);
    twoPlanes.planes = 2;
    picture.FrameArrived(twoPlanes, Large, other.data(), other.size());
    EXPECT_EQ(picture.Frame()[5], good[5]);
}

// Without Allocate, FrameArrived still returns true, but no frame counts as seen.
TEST(StationPictureTest, FramesAreIgnoredWithoutBuffers) {
    StationPicture picture;
    std::vector<std::uint8_t> src(320 * 240 * 3, 1);
    platform::VideoFormat f = Format(320, 240, 24);
    EXPECT_TRUE(picture.FrameArrived(f, Large, src.data(), src.size()));
    EXPECT_FALSE(picture.FrameSeen());
}

}  // namespace
}  // namespace imaging
