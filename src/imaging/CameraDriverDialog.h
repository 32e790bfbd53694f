// The Camera Settings dialog without its widgets: the driver list that a probe thread fills,
// choosing a driver, the drivers' own format and source dialogs, and closing. The Qt form
// shows Entries() and forwards its buttons here.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Profile.h"
#include "imaging/Camera.h"
#include "imaging/CameraSettings.h"
#include "platform/EventLoop.h"

namespace imaging {

inline constexpr char kCameraSettingsCaption[] = "Camera Settings";
inline constexpr char kAvailableDriversText[] =
    "Available video drivers (Working drivers can be selected only):";
inline constexpr char kSearchingForCameras[] = "Please wait. Searching for cameras...";
inline constexpr char kDialogBoxOpen[] =
    "No other functionality is available when dialog box is open.";
inline constexpr char kNoFormatDialog[] =
    "Camera driver does not support a Video Format dialog box!";
inline constexpr char kNoSourceDialog[] =
    "Camera driver does not support a Video Source dialog box!";

struct DriverEntry {
    std::string text;  // "%d (Working): %s, %s" or "%d (Not working): %s, %s"
    int driver = -1;   // -1: not working, cannot be chosen
};

class CameraDriverDialog {
public:
    struct Hooks {
        std::function<int()> localMode;
        std::function<void()> startMainTimer;
        std::function<void()> stopMainTimer;
        // A modal box with the text (the dialog brackets it with the main timer).
        std::function<void(const std::string&)> showMessage;
        // The list changed (called on the main thread).
        std::function<void()> listChanged;
    };

    CameraDriverDialog(platform::EventLoop& loop, platform::CaptureService& capture, Camera& camera,
                       CameraSettings& settings, core::Profile& profile, Hooks hooks);
    // Destroy it only after the event loop has stopped or the probe has ended: a running
    // probe waits for the main thread.
    ~CameraDriverDialog();

    // Opening: the list shows the search entry and the probe starts on its own thread.
    void Open();
    bool ProbeReady() const { return ready_; }
    bool IsOpen() const { return open_; }
    // The list as the widget shows it, and the selected row (-1 for none).
    std::vector<std::string> Entries() const;
    int Selection() const;

    // The list closed on row `row`.
    void ChooseEntry(int row);
    void VideoFormat() { DriverDialog(true); }
    void VideoSource() { DriverDialog(false); }
    // "Close" (only when ready and no driver dialog is open); false when refused.
    bool Close();
    // Cancel / the window's close box: whenever no driver dialog is open.
    bool Cancel();
    // Waits for the probe thread (tests, shutdown).
    void JoinProbe();

private:
    void Probe();
    void ProbeFinished(std::vector<DriverEntry> entries);
    void DriverDialog(bool format);
    void Recreate();
    void TakePictureSize(const platform::VideoFormat& format);
    void ShowEntries();
    void Finish();

    platform::EventLoop& loop_;
    platform::CaptureService& capture_;
    Camera& camera_;
    CameraSettings& settings_;
    core::Profile& profile_;
    Hooks hooks_;
    std::mutex probeLock_;
    std::thread probe_;
    std::atomic<bool> ready_{false};
    bool open_ = false;
    bool driverDialogOpen_ = false;
    std::vector<DriverEntry> entries_;
    std::vector<std::string> shown_;
    int selection_ = -1;
};

}  // namespace imaging
