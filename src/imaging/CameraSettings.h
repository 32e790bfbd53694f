// The picture settings (brightness, contrast, white balance) and how they reach the known
// cameras through their vendor files: camera start-up and shutdown, local changes, picture
// size changes and the requests of remote operator sites.
#pragma once

#include <string>

#include "core/ControlView.h"
#include "core/ModePair.h"
#include "imaging/Camera.h"
#include "imaging/VendorFiles.h"
#include "platform/Clock.h"

namespace imaging {

struct PictureValues {
    int brightness = 124;
    int contrast = 124;
    int whiteBalance = 124;
    bool operator==(const PictureValues&) const = default;
};

enum class PictureSetting { Brightness, Contrast, WhiteBalance };

// A remote site's picture request (link message 1), as far as the camera is concerned.
struct PictureRequest {
    int pictureSize = Large;
    PictureValues values;
    int sensorsOn = 0;
};

inline constexpr char kSixteenBitVision[] =
    "16-bit color option is not supported for color camera!";
inline constexpr char kSixteenBitSmall[] =
    "Please exit Sandpiper,\nset your camera to 24-bit mode,\nand restart Sandpiper!";
inline constexpr char kSixteenBitLarge[] =
    "Please exit Sandpiper, set your camera\nto 24-bit mode, and restart Sandpiper!";

class CameraSettings {
public:
    CameraSettings(Camera& camera, VendorFiles& files, const StationPicture& picture);

    // Start-up: adjusts the vendor files, creates the capture window for a large picture and
    // reads the picture settings of the detected camera.
    void CameraStartUp();
    // Shutdown: VideoDriver, the capture window, then the settings back into the vendor file.
    void CameraShutdown(platform::Clock& clock, core::Profile& profile);

    // A button or slider of the control window: returns the line for the settings list box
    // ("Brightness=%d"). Only the station's own camera is adjusted here; a change in remote
    // mode is for the link to send.
    std::string ChangeSetting(PictureSetting which, int value, int localMode, bool earthSite);
    // The large and small buttons (station only); the main tick re-creates the window.
    void SetPictureSize(int size);
    // A request of a site with control rights; true when it changed the camera.
    bool ApplyLinkRequest(const PictureRequest& request);
    // The link server asks before it makes a picture: true when the last frame was a 16-bit
    // frame (no picture is made). The first such frame of the run adjusts a Color QuickCam or
    // tells the operator what to do.
    bool RefuseSixteenBitFrame(std::size_t bytesUsed, core::ControlView& view);
    // After the Camera Settings dialog: the vendor section's values become the station's.
    void ReloadAfterDialog();
    // The values last sent to the link (the end of start-up).
    void RecordRequested(int sensorsOn);

    core::ModePair<PictureValues>& Values() { return values_; }
    const PictureValues& Saved() const { return saved_; }
    int TransferOffset() const { return transferOffset_; }
    const PictureRequest& Requested() const { return requested_; }

private:
    void WriteVendorValues(const PictureValues& v);
    void WriteSizeKeys(int size);

    Camera& camera_;
    VendorFiles& files_;
    const StationPicture& picture_;
    core::ModePair<PictureValues> values_;
    PictureValues saved_;
    int transferOffset_ = 0;
    PictureRequest requested_;
    bool sixteenBitSeen_ = false;
};

}  // namespace imaging
