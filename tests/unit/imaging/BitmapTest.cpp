// Received pictures saved as BMP files: the headers byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/ReceivedPicture.h"
#include "unit/FreshDir.h"

namespace imaging {
namespace {

// Reads the whole file as raw bytes; an empty file gives an empty vector, which the unknown-kind
// check depends on.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives the n low bytes of v, least significant first; for example Le(54, 4) is 54, 0, 0, 0 and
// Le(0x0118, 2) is 0x18, 0x01.
std::vector<std::uint8_t> Le(std::uint32_t v, int n) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

// Builds the 54 bytes a BMP file starts with. The first 14 are the 'BM' file header with the file
// size, reserved zero and pixel offset. The next 40 are the info header: its own size 40, width,
// height, one plane, bit count, no compression, image size, two zero resolutions, colours used and
// zero important colours.
std::vector<std::uint8_t> Header(std::uint32_t fileSize, std::uint32_t offset, int w, int h,
                                 int bits, std::uint32_t image, std::uint32_t used) {
    std::vector<std::uint8_t> out = {'B', 'M'};
    for (auto part :
         {Le(fileSize, 4), Le(0, 4), Le(offset, 4), Le(40, 4), Le(w, 4), Le(h, 4), Le(1, 2),
          Le(bits, 2), Le(0, 4), Le(image, 4), Le(0, 4), Le(0, 4), Le(used, 4), Le(0, 4)})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// 24-bit cases have no palette, so 320 x 240 x 3 = 230400 pixel bytes sit at offset 54, giving
// 230454. 8-bit cases add a 256-entry, 4-byte palette: 54 + 1024 = 1078 before 320 x 240 = 76800
// pixel bytes. Kinds 0 and 1 both expect the 160 x 120 grey layout.
TEST(BitmapTest, ReceivedPicturesAreSavedWithTheirHeaders) {
    struct Case {
        int kind;
        std::vector<std::uint8_t> header;
        std::size_t fileSize;
    } cases[] = {
        {4, Header(230454, 54, 320, 240, 24, 230400, 0), 230454},
        {3, Header(57654, 54, 160, 120, 24, 57600, 0), 57654},
        {2, Header(76800 + 1024 + 54, 1078, 320, 240, 8, 76800, 256), 76800 + 1078},
        {1, Header(19200 + 1024 + 54, 1078, 160, 120, 8, 19200, 256), 19200 + 1078},
        {0, Header(19200 + 1024 + 54, 1078, 160, 120, 8, 19200, 256), 19200 + 1078},
    };
    // Every case writes over the same file, so each read sees only that case's output.
    const auto dir = unit_testing::FreshDir("bitmap");
    const std::string path = dir / "received.bmp";
    for (const Case& c : cases) {
        ReceivedPicture picture;
        picture.SetKind(c.kind);
        std::vector<std::string> failures;
        // Failures arrive through the callback rather than a return value, so collecting them lets
        // the test require that none were reported.
        picture.SaveReceivedPictureBmp(path, [&](const std::string& t) { failures.push_back(t); });
        const auto file = ReadFile(path);
        EXPECT_TRUE(failures.empty());
        ASSERT_EQ(file.size(), c.fileSize) << c.kind;
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 54), c.header) << c.kind;
        // Only kinds 0 to 2 are 8-bit, so only they have a palette after the 54 header bytes.
        // Entry i starts at byte 54 + 4 * i.
        if (c.kind <= 2) {
            // Grey table: 255, 251, ..., 0 for the first 64 entries, black after.
            EXPECT_EQ(file[54], 255);
            // Entry 1 is 251, four below entry 0's 255, so the table steps down by 4 per entry.
            EXPECT_EQ(file[54 + 4], 251);
            EXPECT_EQ(file[54 + 4 * 63], 0);
            // Checks the fourth byte of entry 63 as well as its first.
            EXPECT_EQ(file[54 + 4 * 63 + 3], 0);
            EXPECT_EQ(file[54 + 4 * 64], 0);
        }
    }
    // Kind 5 matches no case above and must leave the file empty.
    ReceivedPicture unknown;
    unknown.SetKind(5);
    unknown.SaveReceivedPictureBmp(path, [](const std::string&) {});
    EXPECT_TRUE(ReadFile(path).empty());
    std::filesystem::remove_all(dir);
}

// The folder does not exist, so opening fails; exactly one message is expected, and it names the
// path.
TEST(BitmapTest, UncreatableFileIsReportedWithItsPath) {
    ReceivedPicture picture;
    std::vector<std::string> failures;
    picture.SaveReceivedPictureBmp("/nonexistent-folder/x.bmp",
                                   [&](const std::string& t) { failures.push_back(t); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Could not open file /nonexistent-folder/x.bmp");
}

}  // namespace
}  // namespace imaging
