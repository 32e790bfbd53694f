// The station's camera: the capture window's life (creation with driver fall-back and format
// negotiation, destruction), the grab, and the camera step of the main tick. Runs on the main
// thread only; web workers reach it through EventLoop::InvokeAndWait.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ControlView.h"
#include "core/ModePair.h"
#include "core/Profile.h"
#include "imaging/PictureArea.h"
#include "imaging/StationPicture.h"
#include "platform/CaptureService.h"
#include "platform/Clock.h"

namespace imaging {

inline constexpr int kNoDriver = 10;
inline constexpr int kFormatBufferMax = 262184;
inline constexpr int kFormatBufferFallback = 1064;

// What the main tick's camera step depends on besides the camera itself.
struct CameraNeeds {
    bool windowShown = false;    // the control window is shown
    bool siteConnected = false;  // an operator site is connected over the link
    bool settingsDialogOpen = false;
    int localMode = 1;
};

class Camera {
public:
    Camera(platform::CaptureService& capture, core::Profile& profile, StationPicture& picture,
           core::ControlView& view, platform::Clock& clock);
    ~Camera();

    void CreateCaptureWindow(int width, int height);
    // The window for a picture size: 160 x 120 for Small, the whole picture area for Large.
    void CreateCaptureWindowFor(int pictureSize);
    void DestroyCaptureWindow();
    bool HasWindow() const { return window_ != nullptr; }
    platform::CaptureWindow* Window() { return window_.get(); }
    // One synchronous grab into CurrentFrame; false without a connected window.
    bool Grab();
    // Writes the last grabbed frame, as the driver delivered it, as a bitmap file (24- and
    // 8-bit frames; false for other formats, no frame yet, or a file that cannot be written).
    bool SaveFrameDib(const std::string& path) const;

    // The main tick's camera step.
    void Tick(const CameraNeeds& needs);
    // CaptureTime (section SANDPIPER, seconds).
    void ReadCaptureTime();
    void RequestRecreation() { recreationRequested_ = true; }

    int VideoDriverIndex() const { return videoDriverIndex_; }
    void SetVideoDriverIndex(int index) { videoDriverIndex_ = index; }
    int Kind() const { return kind_; }
    // The accepted source format (Ws x Hs) of the connected driver.
    const platform::VideoFormat& SourceFormat() const { return format_; }
    const platform::CaptureCapabilities& Capabilities() const { return caps_; }
    std::size_t FormatBufferSize() const { return formatBufferSize_; }
    // The connected driver's format, when its record is at least as large as the format
    // buffer (the condition under which the driver dialogs re-read it).
    bool ReadFormatIfFits(platform::VideoFormat& format) const;

    core::ModePair<int>& PictureSize() { return pictureSize_; }
    int FramesToSkip() const { return framesToSkip_; }
    void SetFramesToSkip(int n) { framesToSkip_ = n; }
    // Set while a web request is taking a picture; the main tick leaves the camera alone.
    std::atomic<bool> webPictureActive{false};

private:
    void NoteFormatSize(std::size_t size);
    void ShowLastFrame();
    void DetectKind();

    platform::CaptureService& capture_;
    core::Profile& profile_;
    StationPicture& picture_;
    core::ControlView& view_;
    platform::Clock& clock_;
    std::unique_ptr<platform::CaptureWindow> window_;
    int videoDriverIndex_ = 0;
    int kind_ = 0;
    bool unknownCameraWarned_ = false;
    platform::VideoFormat format_;
    platform::VideoFormat lastFormat_;
    std::vector<std::uint8_t> lastFrame_;
    platform::CaptureCapabilities caps_;
    std::size_t formatBufferSize_ = 0;
    core::ModePair<int> pictureSize_{Large, Large};
    int captureTimeSeconds_ = 0;
    std::int64_t lastGrabMs_ = 0;
    int framesToSkip_ = 0;
    bool recreationRequested_ = false;
    bool creating_ = false;
};

}  // namespace imaging
