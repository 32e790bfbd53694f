// The Camera Settings dialog's driver list from its probe thread, and its choices.
#include <gtest/gtest.h>

#include "CameraRig.h"
#include "imaging/CameraDriverDialog.h"
#include "platform/ManualEventLoop.h"

namespace imaging {
namespace {

// Builds the dialog over the shared camera rig. Of its callbacks, the second counts timer starts,
// the fourth collects the dialog's messages and the last is null.
struct Dialog : ::testing::Test, testing::CameraRig<> {
    Dialog()
        : CameraRig("camera-dialog"),
          files(dir.string()),
          settings(camera, files, picture),
          loop(clock),
          dialog(loop, capture, camera, settings, profile,
                 {[] { return 1; }, [this] { ++timerStarts; }, [] {},
                  [this](const std::string& m) { messages.push_back(m); }, nullptr}) {
        // Drivers 0, 2 and 5 are listed, but only 2 and 5 connect, which gives the probe both
        // working and not-working entries.
        capture.state.present = {0, 2, 5};
        capture.state.working = {2, 5};
        camera.CreateCaptureWindow(318, 240);  // falls back to driver 2
    }
    // Joins the probe thread in the destructor body, before any member is destroyed, so the thread
    // never touches a destroyed loop or dialog.
    ~Dialog() override { dialog.JoinProbe(); }
    void OpenAndWait() {
        // Right after Open the list holds only the searching placeholder, because probing runs on
        // its own thread.
        dialog.Open();
        EXPECT_EQ(dialog.Entries(), std::vector<std::string>{kSearchingForCameras});
        // Runs the manual loop up to 2000 times until the probe's result is delivered; the assert
        // fails the test if it never arrives.
        for (int i = 0; i < 2000 && !dialog.ProbeReady(); ++i) loop.RunOnce(1);
        ASSERT_TRUE(dialog.ProbeReady());
    }

    VendorFiles files;
    CameraSettings settings;
    platform::ManualEventLoop loop;
    int timerStarts = 0;
    std::vector<std::string> messages;
    CameraDriverDialog dialog;
};

// One entry appears for each present driver, non-working ones included. The selection is a list
// position, so 1 means driver 2.
TEST_F(Dialog, ProbeListsEveryDriverAndSelectsTheOneInUse) {
    OpenAndWait();
    EXPECT_EQ(dialog.Entries(), (std::vector<std::string>{"0 (Not working): Fake camera, 1.0",
                                                          "2 (Working): Fake camera, 1.0",
                                                          "5 (Working): Fake camera, 1.0"}));
    EXPECT_EQ(dialog.Selection(), 1);
    EXPECT_EQ(timerStarts, 1);
    EXPECT_TRUE(camera.Window()->IsConnected());
}

// Entry 0 is driver 0, which does not connect, so driver 2 and selection 1 remain. Entry 2
// switches to driver 5 and stores 5 in the profile.
TEST_F(Dialog, ChoosingAWorkingDriverSwitchesAndANotWorkingOneKeepsTheCurrent) {
    OpenAndWait();
    dialog.ChooseEntry(0);
    EXPECT_EQ(camera.VideoDriverIndex(), 2);
    EXPECT_EQ(dialog.Selection(), 1);
    dialog.ChooseEntry(2);
    EXPECT_EQ(camera.VideoDriverIndex(), 5);
    EXPECT_EQ(profile.GetInt("DRIVER", "VideoDriver", -1), 5);
    EXPECT_EQ(dialog.Selection(), 2);
}

// The fake's GetCapabilities reports all-default capabilities, so asking for either dialog yields
// a message instead. Both calls leave the three entries in place.
TEST_F(Dialog, DriverWithoutItsOwnDialogsSaysSo) {
    OpenAndWait();
    dialog.VideoFormat();
    dialog.VideoSource();
    EXPECT_EQ(messages, (std::vector<std::string>{kNoFormatDialog, kNoSourceDialog}));
    EXPECT_EQ(dialog.Entries().size(), 3u);
    EXPECT_TRUE(dialog.Close());
    EXPECT_FALSE(dialog.IsOpen());
}

}  // namespace
}  // namespace imaging
