// The Camera Settings dialog's logic and its probe thread. The probe describes the drivers on
// its own thread (opening devices may be slow) and tries each connection on the main thread,
// which owns the capture window.
#include "imaging/CameraDriverDialog.h"

#include <cstdio>

#include "core/ControlSettings.h"

namespace imaging {

CameraDriverDialog::CameraDriverDialog(platform::EventLoop& loop, platform::CaptureService& capture,
                                       Camera& camera, CameraSettings& settings,
                                       core::Profile& profile, Hooks hooks)
    : loop_(loop),
      capture_(capture),
      camera_(camera),
      settings_(settings),
      profile_(profile),
      hooks_(std::move(hooks)) {}

CameraDriverDialog::~CameraDriverDialog() {
    // Joining here keeps the probe thread from outliving the members it reaches through this.
    JoinProbe();
}

void CameraDriverDialog::JoinProbe() {
    if (probe_.joinable()) probe_.join();
}

void CameraDriverDialog::Open() {
    // An earlier probe is joined first, because assigning to a std::thread that is still joinable
    // calls std::terminate.
    JoinProbe();
    open_ = true;
    // While ready_ is false, ChooseEntry, Close and the driver dialogs refuse input, and the list
    // shows only the search placeholder with no selection.
    ready_ = false;
    entries_.clear();
    shown_ = {kSearchingForCameras};
    selection_ = -1;
    if (hooks_.listChanged) hooks_.listChanged();
    probe_ = std::thread([this] { Probe(); });
}

void CameraDriverDialog::Probe() {
    // The lock is held for the whole probe, so no two probes run their steps at once.
    std::lock_guard hold(probeLock_);
    struct Found {
        int n;
        platform::CaptureDriverInfo info;
    };
    std::vector<Found> found;
    // Descriptions are gathered on the probe thread before the main thread is involved. Only
    // indices whose DescribeDriver succeeds go on to the connection test.
    for (int n = 0; n < platform::kCaptureDriverCount; ++n) {
        platform::CaptureDriverInfo info;
        if (capture_.DescribeDriver(n, info)) found.push_back({n, info});
    }
    std::vector<DriverEntry> entries;
    // The connection tests, the window move and the list update run as one block on the main
    // thread. InvokeAndWait blocks this thread until the block has run, which is what keeps the
    // captured-by-reference found and entries alive.
    const bool ran = loop_.InvokeAndWait([&] {
        platform::CaptureWindow* window = camera_.Window();
        // The current connection is dropped so that each driver is tried on a free window.
        if (window) window->Disconnect();
        for (const Found& f : found) {
            char text[600];
            // Without a capture window, every driver is reported as not working.
            const bool works = window && window->Connect(f.n);
            std::snprintf(text, sizeof text,
                          works ? "%d (Working): %s, %s" : "%d (Not working): %s, %s", f.n,
                          f.info.name.c_str(), f.info.version.c_str());
            // Only a working driver keeps its index. For example, driver 3 that fails to connect
            // becomes "3 (Not working): name, version" with driver -1, so ChooseEntry cannot
            // select it.
            entries.push_back({text, works ? f.n : -1});
            // Disconnecting after a successful test lets the next driver connect.
            if (works) window->Disconnect();
        }
        platform::VideoFormat format;
        // After the tests, the window is reconnected to the configured driver. If the format fits,
        // the window is placed in the picture area and the picture size follows the format.
        if (window && window->Connect(camera_.VideoDriverIndex()) &&
            camera_.ReadFormatIfFits(format)) {
            const AreaPlace place = PlaceInPictureArea(format.width, format.height);
            window->Move(place.left, place.top, place.width, place.height);
            TakePictureSize(format);
        }
        // ProbeFinished runs inside the main-thread block, so entries_, shown_ and listChanged are
        // only touched there.
        ProbeFinished(std::move(entries));
    });
    // If the loop did not run the block, ready_ is still set so the dialog can be closed, but the
    // list keeps its search placeholder.
    if (!ran) ready_ = true;
}

void CameraDriverDialog::ProbeFinished(std::vector<DriverEntry> entries) {
    entries_ = std::move(entries);
    ready_ = true;
    ShowEntries();
    if (hooks_.startMainTimer) hooks_.startMainTimer();
}

void CameraDriverDialog::ShowEntries() {
    shown_.clear();
    selection_ = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        shown_.push_back(entries_[i].text);
        // The first test keeps -1 rows from ever matching, even if the camera's index is -1.
        if (entries_[i].driver >= 0 && entries_[i].driver == camera_.VideoDriverIndex())
            selection_ = static_cast<int>(i);
    }
    if (hooks_.listChanged) hooks_.listChanged();
}

std::vector<std::string> CameraDriverDialog::Entries() const {
    return shown_;
}
int CameraDriverDialog::Selection() const {
    return selection_;
}

void CameraDriverDialog::ChooseEntry(int row) {
    if (!ready_) return;
    // While a driver dialog is open, a choice only replaces the list with the notice.
    if (driverDialogOpen_) {
        shown_ = {kDialogBoxOpen};
        if (hooks_.listChanged) hooks_.listChanged();
        return;
    }
    if (row < 0 || row >= static_cast<int>(entries_.size())) return;
    const int driver = entries_[row].driver;
    // Choosing the current driver or a not-working row changes nothing. A new working driver goes
    // to the camera and to the profile's VideoDriver key, and then the window is rebuilt.
    if (driver >= 0 && driver != camera_.VideoDriverIndex()) {
        camera_.SetVideoDriverIndex(driver);
        profile_.WriteInt(core::kDriverSection, "VideoDriver", driver);
        Recreate();
    }
    // A not-working entry puts the selection back.
    ShowEntries();
}

void CameraDriverDialog::DriverDialog(bool format) {
    // driverDialogOpen_ shuts out a second driver dialog, ChooseEntry and Close while this one
    // runs. Both branches clear it and restore the list at the end.
    if (!ready_ || driverDialogOpen_) return;
    driverDialogOpen_ = true;
    shown_ = {kDialogBoxOpen};
    if (hooks_.listChanged) hooks_.listChanged();
    const platform::CaptureCapabilities& caps = camera_.Capabilities();
    platform::CaptureWindow* window = camera_.Window();
    if (window && (format ? caps.hasFormatDialog : caps.hasSourceDialog)) {
        if (format)
            window->OpenFormatDialog();
        else
            window->OpenSourceDialog();
        // The window is rebuilt after the driver's dialog returns, so a changed format takes
        // effect.
        Recreate();
    } else {
        // The main timer is stopped while the modal box is shown.
        if (hooks_.stopMainTimer) hooks_.stopMainTimer();
        if (hooks_.showMessage) hooks_.showMessage(format ? kNoFormatDialog : kNoSourceDialog);
        if (hooks_.startMainTimer) hooks_.startMainTimer();
    }
    driverDialogOpen_ = false;
    ShowEntries();
}

void CameraDriverDialog::Recreate() {
    if (hooks_.stopMainTimer) hooks_.stopMainTimer();
    platform::VideoFormat format;
    // The window is rebuilt only after the probe has finished and when a fitting format is read.
    // Otherwise only the timer is restarted.
    if (ready_ && camera_.ReadFormatIfFits(format)) {
        camera_.DestroyCaptureWindow();
        camera_.CreateCaptureWindow(format.width, format.height);
        TakePictureSize(format);
    }
    if (hooks_.startMainTimer) hooks_.startMainTimer();
}

// The driver's format decides the picture size of the current mode: anything narrower than the
// whole area is the small picture.
void CameraDriverDialog::TakePictureSize(const platform::VideoFormat& format) {
    // Without a localMode hook, mode 1 is used.
    const int mode = hooks_.localMode ? hooks_.localMode() : 1;
    camera_.PictureSize()[mode] = format.width < kPictureAreaWidth ? Small : Large;
}

bool CameraDriverDialog::Close() {
    // Close needs the finished probe, while Cancel does not, so the dialog can be left during a
    // probe.
    if (!ready_ || driverDialogOpen_) return false;
    Finish();
    return true;
}

bool CameraDriverDialog::Cancel() {
    if (driverDialogOpen_) return false;
    Finish();
    return true;
}

void CameraDriverDialog::Finish() {
    open_ = false;
    if (hooks_.stopMainTimer) hooks_.stopMainTimer();
    settings_.ReloadAfterDialog();
}

}  // namespace imaging
