// Every read and write of the camera vendors' files, as a table per camera kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CameraRig.h"
#include "imaging/CameraSettings.h"

namespace imaging {
namespace {

// Driver names the camera kind detection recognises: grey QuickCam, colour QuickCam and Vision
// PPC2.
constexpr char kGreyName[] = "QuickCam video capture driver";
constexpr char kColourName[] = "Color QuickCam video capture driver 3.0";
constexpr char kVisionName[] = "Vision PPC2";

// Allocate gives the picture its buffers; without them arriving frames are ignored and SeeAFrame
// would fail.
struct Settings : ::testing::Test, testing::CameraRig<> {
    Settings() : CameraRig("vendor"), files(dir.string()), settings(camera, files, picture) {
        picture.Allocate();
    }

    // Replaces the whole file in the test folder with the given text.
    void Put(const char* file, const std::string& text) { std::ofstream(dir / file) << text; }
    std::string Get(const char* file, const char* section, const char* key) {
        core::Profile ini((dir / file).string());
        return ini.GetString(section, key, "<none>");
    }
    // The assert only leaves this helper, so callers continue even when no frame was seen.
    void SeeAFrame() {
        camera.Grab();
        ASSERT_TRUE(picture.FrameSeen());
    }

    VendorFiles files;
    CameraSettings settings;
};

// Values are brightness, contrast and white balance (Colour on the Vision), in that order. A key
// missing from a QuickCam vendor section reads as 124, and a missing Vision brightness or contrast
// reads as 50. An unknown driver name gets 124 for all three and checks no file keys.
TEST_F(Settings, StartUpReadsTheDetectedCamerasSectionAndFillsItsAppCopy) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        PictureValues expected;
        std::vector<std::array<const char*, 4>> keys;  // file, section, key, value after
    } cases[] = {
        {kGreyName,
         kQuickCamFile,
         "[quickcam]\nBrightness=100\nContrast=110\n",
         {100, 110, 124},
         {{kQuickCamFile, kAppSection, "Brightness", "100"},
          {kQuickCamFile, kAppSection, "WhiteBalance1", "124"},
          {kQuickCamFile, kAppSection, "Size40", "8"},
          {kQuickCamFile, kAppSection, "Xfermode", "2"}}},
        {kColourName,
         kColorQuickCamFile,
         "[ColorQCam]\nWhiteBalance1=90\n[SandPiper]\nBrightness=7\n",
         {124, 124, 90},
         {{kColorQuickCamFile, kAppSection, "Brightness", "7"},
          {kColorQuickCamFile, kAppSection, "Contrast", "<none>"},
          {kColorQuickCamFile, kAppSection, "Xfermode", "3"},
          {kColorQuickCamFile, kAppSection, "Format", "2"}}},
        {kVisionName,
         kVisionFile,
         "[PPC]\nColour=60\n",
         {50, 50, 60},
         {{kVisionFile, kAppSection, "Colour", "60"},
          {kVisionFile, "PPC", "VideoConf", "0"},
          {kVisionFile, "PPC", "VideoConfVal", "100"},
          {kVisionFile, "PPC", "VideoCapVal", "100"}}},
        {"Some webcam", kQuickCamFile, "", {124, 124, 124}, {}},
    };
    // Each case starts with none of the three vendor files, so no earlier case's writes are read.
    for (const Case& c : cases) {
        for (const char* f : {kQuickCamFile, kColorQuickCamFile, kVisionFile})
            std::filesystem::remove(dir / f);
        // An empty text writes no file, which models a camera whose vendor file does not exist
        // yet.
        if (!c.text.empty()) Put(c.file, c.text);
        capture.state.name = c.name;
        // A fresh CameraSettings per case, so no values carry over from the previous case.
        CameraSettings fresh(camera, files, picture);
        fresh.CameraStartUp();
        EXPECT_EQ(fresh.Values().Local(), c.expected) << c.name;
        // Start-up makes the saved copy equal the values it read.
        EXPECT_EQ(fresh.Saved(), c.expected) << c.name;
        for (const auto& k : c.keys)
            EXPECT_EQ(Get(k[0], k[1], k[2]), k[3]) << c.name << " " << k[2];
    }
}

TEST_F(Settings, StartUpTakesTheQuickCamTransferOffsetOnlyFromAnExistingFile) {
    // The start-up write makes Xfermode 2, so an existing file always gives offset 0.
    Put(kQuickCamFile, "[SandPiper]\nXfermode=5\n");
    settings.CameraStartUp();
    EXPECT_EQ(settings.TransferOffset(), 0);
    std::filesystem::remove(dir / kQuickCamFile);
    // A settings object built after the file is removed sees no file at all.
    CameraSettings missing(camera, files, picture);
    missing.CameraStartUp();
    EXPECT_EQ(missing.TransferOffset(), -3);  // read with -1
    // Start-up does not create a vendor file that was missing.
    EXPECT_FALSE(std::filesystem::exists(dir / kQuickCamFile));
}

// Each case writes local values {11, 22, 33} and checks where each kind stores them: the grey
// QuickCam in its quickcam section, the colour one in ColorQCam and the Vision in PPC. Brightness
// lands as 11, contrast as 22 and white balance or Colour as 33.
TEST_F(Settings, ShutdownWritesTheSettingsBackByKind) {
    struct Case {
        const char* name;
        std::vector<std::array<const char*, 4>> keys;
    } cases[] = {
        {kGreyName,
         {{kQuickCamFile, "quickcam", "Brightness", "11"},
          {kQuickCamFile, "quickcam", "WhiteBalance1", "33"},
          {kQuickCamFile, kAppSection, "Size40", "8"},
          {kQuickCamFile, kAppSection, "Xfermode", "2"}}},
        {kColourName,
         {{kColorQuickCamFile, "ColorQCam", "Contrast", "22"},
          {kColorQuickCamFile, kAppSection, "Xfermode", "3"},
          {kColorQuickCamFile, kAppSection, "Format", "2"}}},
        {kVisionName,
         {{kVisionFile, "PPC", "Colour", "33"}, {kVisionFile, "PPC", "Brightness", "11"}}},
    };
    for (const Case& c : cases) {
        capture.state.name = c.name;
        // Resets the stored driver to 0 so each case's window connects to the fake's only working
        // driver.
        profile.WriteInt("DRIVER", "VideoDriver", 0);
        camera.CreateCaptureWindow(318, 240);
        settings.Values().Local() = {11, 22, 33};
        const auto before = clock.NowMs();
        settings.CameraShutdown(clock, profile);
        EXPECT_FALSE(camera.HasWindow());
        // Shutdown advances the manual clock by exactly 256 ms, so its waiting goes through the
        // clock it is given.
        EXPECT_EQ(clock.NowMs() - before, 256);
        for (const auto& k : c.keys)
            EXPECT_EQ(Get(k[0], k[1], k[2]), k[3]) << c.name << " " << k[2];
    }
}

TEST_F(Settings, LocalChangeRewritesTheVendorSectionAndRecreatesTheWindow) {
    capture.state.name = kVisionName;
    settings.CameraStartUp();
    const int windows = capture.state.windowsCreated;
    // 300 is above the range, so the value is stored and reported as 255.
    EXPECT_EQ(settings.ChangeSetting(PictureSetting::WhiteBalance, 300, 1, false),
              "White Balance=255");
    EXPECT_EQ(Get(kVisionFile, "PPC", "Colour"), "255");
    // A local change on a known camera creates exactly one new capture window.
    EXPECT_EQ(capture.state.windowsCreated, windows + 1);
    // Remote mode and an unknown camera leave the files and the window alone.
    EXPECT_EQ(settings.ChangeSetting(PictureSetting::Brightness, 9, 0, false), "Brightness=9");
    EXPECT_EQ(settings.Values().Remote().brightness, 9);
    // 50 is the Vision brightness start-up wrote, so the remote change did not reach the file.
    EXPECT_EQ(Get(kVisionFile, "PPC", "Brightness"), "50");
    EXPECT_EQ(capture.state.windowsCreated, windows + 1);
}

TEST_F(Settings, PictureSizeWritesTheSizeKeysAndAsksForANewWindow) {
    capture.state.name = kColourName;
    settings.CameraStartUp();
    // Changing the size destroys the window and writes the new size into the app section; the
    // window is only recreated by a later tick.
    settings.SetPictureSize(Small);
    EXPECT_FALSE(camera.HasWindow());
    EXPECT_EQ(Get(kColorQuickCamFile, kAppSection, "x"), "160");
    EXPECT_EQ(Get(kColorQuickCamFile, kAppSection, "y"), "120");
    CameraNeeds needs;
    // The next tick creates the window again at the new 160-pixel width.
    camera.Tick(needs);
    EXPECT_EQ(camera.SourceFormat().width, 160);
}

// A brightness of -2 in a link request reloads brightness, contrast and white balance from the app
// section. They become the local values, are written to the vendor section, and the window exists
// afterwards.
TEST_F(Settings, LinkRequestWithBrightnessMinusTwoReloadsTheAppCopy) {
    capture.state.name = kGreyName;
    Put(kQuickCamFile, "[SandPiper]\nBrightness=40\nContrast=41\nWhiteBalance1=42\n");
    settings.CameraStartUp();
    SeeAFrame();
    PictureRequest request;
    request.values = {-2, 0, 0};
    EXPECT_TRUE(settings.ApplyLinkRequest(request));
    EXPECT_EQ(settings.Values().Local(), (PictureValues{40, 41, 42}));
    EXPECT_EQ(Get(kQuickCamFile, "quickcam", "Brightness"), "40");
    EXPECT_EQ(Get(kQuickCamFile, "quickcam", "WhiteBalance1"), "42");
    EXPECT_TRUE(camera.HasWindow());
}

// A request equal to the current local values returns false and creates no window.
TEST_F(Settings, LinkRequestThatChangesNothingLeavesTheCameraAlone) {
    capture.state.name = kGreyName;
    settings.CameraStartUp();
    SeeAFrame();
    const int windows = capture.state.windowsCreated;
    PictureRequest same;
    same.values = settings.Values().Local();
    EXPECT_FALSE(settings.ApplyLinkRequest(same));
    EXPECT_EQ(capture.state.windowsCreated, windows);
    // On an unknown camera only the size counts.
    capture.state.name = "Some webcam";
    camera.CreateCaptureWindow(318, 240);
    PictureRequest other;
    // On an unknown camera the values alone do not count as a change, so this returns false.
    other.values = {1, 2, 3};
    EXPECT_FALSE(settings.ApplyLinkRequest(other));
    other.pictureSize = Small;
    EXPECT_TRUE(settings.ApplyLinkRequest(other));
    EXPECT_EQ(camera.SourceFormat().width, 160);
}

// 230400 bytes is a 320 x 240 frame at 3 bytes a pixel and is never refused. 38400 is 160 x 120 at
// 2 bytes and 153600 is 320 x 240 at 2 bytes, both 16-bit. A fresh settings object per case shows
// each advice appearing once across two refusals. The colour QuickCam is refused without any
// message.
TEST_F(Settings, SixteenBitFramesMakeNoPictureAndAdviseOncePerRun) {
    struct Case {
        const char* name;
        std::size_t bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"Some webcam", 38400, {kSixteenBitSmall}},
        {"Some webcam", 153600, {kSixteenBitLarge}},
        {kVisionName, 38400, {kSixteenBitVision}},
        {kColourName, 153600, {}},
    };
    for (const Case& c : cases) {
        capture.state.name = c.name;
        camera.CreateCaptureWindow(318, 240);
        core::HeadlessControlView messages;
        CameraSettings fresh(camera, files, picture);
        EXPECT_FALSE(fresh.RefuseSixteenBitFrame(230400, messages));
        EXPECT_TRUE(fresh.RefuseSixteenBitFrame(c.bytes, messages));
        EXPECT_TRUE(fresh.RefuseSixteenBitFrame(c.bytes, messages));
        EXPECT_EQ(messages.Messages(), c.lines) << c.name;
    }
    // After the colour QuickCam case its app section holds Format 2 and the source stays 320 wide.
    EXPECT_EQ(Get(kColorQuickCamFile, kAppSection, "Format"), "2");
    EXPECT_EQ(camera.SourceFormat().width, 320);
}

}  // namespace
}  // namespace imaging
