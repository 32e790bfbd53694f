// The capture window's creation (sizes, driver fall-back), the main tick's grabs and the web
// picture's outcomes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "CameraRig.h"
#include "imaging/CameraKind.h"
#include "imaging/PictureService.h"
#include "platform/ManualEventLoop.h"

namespace imaging {
namespace {

// The picture service takes a warning sink; the fixture collects its warnings for the failed-grab
// test.
struct CameraFixture : ::testing::Test, testing::CameraRig<> {
    CameraFixture()
        : CameraRig("camera"),
          loop(clock),
          pictures(loop, clock, camera, picture, jpeg,
                   [this](const std::string& w) { warnings.push_back(w); }) {
        picture.Allocate();
    }

    platform::ManualEventLoop loop;
    core::JpegSettings jpeg;
    PictureService pictures;
    std::vector<std::string> warnings;
    // 230400 bytes is room for a 320 x 240 frame at 3 bytes a pixel.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(230400);
};

// Requests map as follows: 0 x 0 to 160 x 120, 500 x 400 to 320 x 240, 318 x 240 to 320 x 240, and
// 160 x 120 unchanged. The format's image size must be width times height times 3.
TEST_F(CameraFixture, RequestedSizesAreClampedAndALargeWindowAsksFor320) {
    struct Case {
        int w, h, formatW, formatH;
    } cases[] = {
        {0, 0, 160, 120}, {500, 400, 320, 240}, {318, 240, 320, 240}, {160, 120, 160, 120}};
    for (const Case& c : cases) {
        camera.CreateCaptureWindow(c.w, c.h);
        EXPECT_EQ(camera.SourceFormat().width, c.formatW) << c.w;
        EXPECT_EQ(camera.SourceFormat().height, c.formatH) << c.w;
        EXPECT_EQ(capture.state.format.imageSize,
                  static_cast<std::uint32_t>(c.formatW * c.formatH * 3));
    }
}

TEST_F(CameraFixture, ConfiguredDriverThatNoLongerConnectsFallsBackToTheFirstWorkingOne) {
    // Driver 4 is stored but not working, so connecting tries 4, then 0, 1 and 2, and stops at 2,
    // the first that works. Driver 2 is then saved as the configured one.
    profile.WriteInt("DRIVER", "VideoDriver", 4);
    capture.state.working = {2, 7};
    camera.CreateCaptureWindow(318, 240);
    EXPECT_EQ(camera.VideoDriverIndex(), 2);
    EXPECT_EQ(profile.GetInt("DRIVER", "VideoDriver", -1), 2);
    EXPECT_EQ(capture.state.connectAttempts, (std::vector<int>{4, 0, 1, 2}));

    // With no working driver the index becomes kNoDriver and the saved 2 is kept. A window still
    // exists, but grabbing fails.
    capture.state.working = {};
    camera.CreateCaptureWindow(318, 240);
    EXPECT_EQ(camera.VideoDriverIndex(), kNoDriver);
    EXPECT_EQ(profile.GetInt("DRIVER", "VideoDriver", -1), 2);
    EXPECT_TRUE(camera.HasWindow());
    EXPECT_FALSE(camera.Grab());
}

// The colour name also contains the grey name's words yet gives ColorQuickCam. Unrecognised and
// empty names give 0.
TEST(CameraKindTest, DriverNamesGiveTheirKind) {
    struct Case {
        const char* name;
        int kind;
    } cases[] = {{"Color QuickCam video capture driver 2.1", ColorQuickCam},
                 {"QuickCam video capture driver", GreyQuickCam},
                 {"Connectix Vision PPC2 camera", VisionPpc2},
                 {"UVC Camera (046d:0825)", 0},
                 {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(DetectCameraKind(c.name), c.kind) << c.name;
}

TEST_F(CameraFixture, UnknownCameraIsWarnedAboutOncePerRun) {
    // The fake's name matches no known kind. Two window creations still produce only the three
    // warning lines once.
    camera.CreateCaptureWindow(318, 240);
    camera.CreateCaptureWindow(160, 120);
    EXPECT_EQ(view.Messages(), (std::vector<std::string>{kUnknownCameraLine1, kUnknownCameraLine2,
                                                         kUnknownCameraLine3}));
}

// The capture time is 2 and the clock advances 100 ms a tick, so 30 ticks cover 3 s with grabs at
// 0 ms and 2000 ms. Those two grabs count the two frames to skip down to 0.
TEST_F(CameraFixture, MainTickGrabsEveryCaptureTimeAndCountsDownFramesToSkip) {
    profile.WriteInt("SANDPIPER", "CaptureTime", 2);
    camera.ReadCaptureTime();
    camera.CreateCaptureWindow(318, 240);
    camera.SetFramesToSkip(2);
    CameraNeeds needs;
    needs.windowShown = true;
    const int base = capture.state.grabs;
    for (int tick = 0; tick < 30; ++tick) {  // 3 s of ticks
        camera.Tick(needs);
        clock.AdvanceMs(100);
    }
    EXPECT_EQ(capture.state.grabs - base, 2);  // at 0 s and at 2 s
    EXPECT_EQ(camera.FramesToSkip(), 0);
    EXPECT_TRUE(picture.FrameSeen());

    // While a web picture is active the tick does not grab, even 5 s past the last grab.
    camera.webPictureActive = true;
    clock.AdvanceMs(5000);
    camera.Tick(needs);
    EXPECT_EQ(capture.state.grabs - base, 2);
}

TEST_F(CameraFixture, MainTickCreatesTheWindowWhenNeededAndDestroysItWhenNot) {
    CameraNeeds needs;
    // Default needs count as local mode, so the first tick creates the window at the Small size,
    // 160 wide.
    camera.PictureSize().Local() = Small;
    camera.Tick(needs);  // local mode needs it
    ASSERT_TRUE(camera.HasWindow());
    EXPECT_EQ(camera.SourceFormat().width, 160);
    // With neither local mode nor a site connection the window is destroyed; a site connection
    // alone brings it back.
    needs.localMode = 0;
    camera.Tick(needs);
    EXPECT_FALSE(camera.HasWindow());
    needs.siteConnected = true;
    camera.Tick(needs);
    EXPECT_TRUE(camera.HasWindow());
}

TEST_F(CameraFixture, WebPictureIsTheJpegOfAFreshGrab) {
    std::size_t length = 0;
    // With no window yet, the request creates one, grabs and encodes. The result starts with the
    // JPEG marker 0xFF 0xD8, and the active flag is cleared afterwards.
    EXPECT_EQ(pictures.TakeWebPicture(buffer.data(), buffer.size(), length), WebPicture::Jpeg);
    EXPECT_TRUE(camera.HasWindow());  // created on demand
    ASSERT_GT(length, 2u);
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[1], 0xD8);
    EXPECT_FALSE(camera.webPictureActive);
    // A buffer too small for the picture never gets a cut one.
    EXPECT_EQ(pictures.TakeWebPicture(buffer.data(), 10, length), WebPicture::NoImage);
    // Length is reset to 0 when the picture does not fit.
    EXPECT_EQ(length, 0u);
}

// Each request tries 5 grabs before giving NoImage, so 11 requests make 55 failed grabs. A warning
// comes on the first request (5 failures) and on the eleventh (55 failures), and on none in
// between. One successful grab resets the no-image run to 0.
TEST_F(CameraFixture, WebPictureFallsBackAfterFiveFailedGrabsAndWarnsTheOperator) {
    camera.CreateCaptureWindow(318, 240);
    capture.state.grabWorks = false;
    std::size_t length = 0;
    for (int request = 1; request <= 11; ++request) {
        const int before = capture.state.grabs;
        EXPECT_EQ(pictures.TakeWebPicture(buffer.data(), buffer.size(), length),
                  WebPicture::NoImage);
        EXPECT_EQ(capture.state.grabs - before, 5);
    }
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "Warning: capGrabFrame() failed 5 times in a row - sending NOIMAGE.GIF the 1th "
              "time.\nCheck your camera!");
    EXPECT_NE(warnings[1].find("failed 55 times"), std::string::npos);
    capture.state.grabWorks = true;
    EXPECT_EQ(pictures.TakeWebPicture(buffer.data(), buffer.size(), length), WebPicture::Jpeg);
    EXPECT_EQ(pictures.NoImageRun(), 0);
}

// With no working driver the result is NoCamera before any grab is tried, and nothing is warned.
TEST_F(CameraFixture, WebPictureWithoutACameraIsNoCamera) {
    capture.state.working = {};
    std::size_t length = 0;
    EXPECT_EQ(pictures.TakeWebPicture(buffer.data(), buffer.size(), length), WebPicture::NoCamera);
    EXPECT_EQ(capture.state.grabs, 0);
    EXPECT_TRUE(warnings.empty());
}

// The row is 317 x 3 = 951 bytes, and BMP rows are padded to a multiple of 4, giving 952. The file
// is 54 header bytes plus 240 such rows. Bytes 18 and 19 hold the width little-endian and byte 28
// the bit count. Byte 951 of the first row is the zero pad, and the next row starts with the fill
// again.
TEST_F(CameraFixture, LastFrameIsSavedAsAPaddedBitmap) {
    const std::string path = (dir / "frame.bmp").string();
    EXPECT_FALSE(camera.SaveFrameDib(path));  // no frame yet
    camera.CreateCaptureWindow(317, 240);
    ASSERT_TRUE(camera.Grab());
    ASSERT_TRUE(camera.SaveFrameDib(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file(std::istreambuf_iterator<char>(in), {});
    const std::size_t stride = 952;  // 317 * 3 = 951, padded
    ASSERT_EQ(file.size(), 54 + stride * 240);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[18] | file[19] << 8, 317);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(file[54], capture.state.fill);
    EXPECT_EQ(file[54 + 951], 0);
    EXPECT_EQ(file[54 + 952], capture.state.fill);
}

// The panel's picture area shows each frame grabbed for the local rover, at the chosen size.
TEST(CameraPreviewTest, GrabbedFramesAreShownInThePictureAreaInLocalModeOnly) {
    // Records each preview as width, height, bits and the small flag, and counts hides, without
    // drawing anything.
    struct PreviewView : core::HeadlessControlView {
        void ShowPreview(const core::PreviewFrame& f, bool small) override {
            shown.push_back({f.width, f.height, f.bitsPerPixel, small});
        }
        void HidePreview() override { ++hidden; }
        std::vector<std::tuple<int, int, int, bool>> shown;
        int hidden = 0;
    };
    testing::CameraRig<PreviewView> rig("preview");
    rig.picture.Allocate();

    CameraNeeds needs;
    needs.windowShown = true;
    rig.camera.Tick(needs);  // creates the capture window
    rig.camera.Tick(needs);  // grabs and shows
    ASSERT_FALSE(rig.view.shown.empty());
    // A large 320 x 240, 24-bit frame is shown with small false.
    EXPECT_EQ(rig.view.shown.back(), std::make_tuple(320, 240, 24, false));

    // Remote with a connected site still runs ticks, but no preview is added and the preview is
    // hidden at least once.
    needs.localMode = 0;
    needs.siteConnected = true;
    const auto before = rig.view.shown.size();
    rig.camera.Tick(needs);
    EXPECT_EQ(rig.view.shown.size(), before);
    EXPECT_GE(rig.view.hidden, 1);
}

}  // namespace
}  // namespace imaging
