// Picture settings and the vendor files, by camera kind.
#include "imaging/CameraSettings.h"

#include <algorithm>

#include "imaging/CameraKind.h"

namespace imaging {
namespace {

constexpr char kBrightness[] = "Brightness";
constexpr char kContrast[] = "Contrast";
constexpr char kWhiteBalance[] = "WhiteBalance1";
constexpr char kColour[] = "Colour";

}  // namespace

CameraSettings::CameraSettings(Camera& camera, VendorFiles& files, const StationPicture& picture)
    : camera_(camera), files_(files), picture_(picture) {}

PictureValues CameraSettings::ReadSection(const char* file, const char* section,
                                          const char* colourKey, int defaultValue) const {
    return {files_.GetInt(file, section, kBrightness, defaultValue),
            files_.GetInt(file, section, kContrast, defaultValue),
            files_.GetInt(file, section, colourKey, defaultValue)};
}

void CameraSettings::CameraStartUp() {
    if (files_.CanUpdate(kColorQuickCamFile)) {
        files_.Write(kColorQuickCamFile, kAppSection, "Xfermode", "3");
        files_.Write(kColorQuickCamFile, kAppSection, "Format", "2");
    }
    if (files_.CanUpdate(kQuickCamFile)) {
        files_.Write(kQuickCamFile, kAppSection, "Size40", "8");
        files_.Write(kQuickCamFile, kAppSection, "Xfermode", "2");
    }
    camera_.CreateCaptureWindowFor(Large);
    const int xfermode = files_.GetInt(kQuickCamFile, kAppSection, "Xfermode", -1);
    if (xfermode != 2) transferOffset_ = xfermode - 2;

    struct Source {
        int bit;
        const char* file;
        const char* section;
        const char* colourKey;
        int defaultValue;
    } const sources[] = {
        {GreyQuickCam, kQuickCamFile, kQuickCamSection, kWhiteBalance, 124},
        {ColorQuickCam, kColorQuickCamFile, kColorQuickCamSection, kWhiteBalance, 124},
        {VisionPpc2, kVisionFile, kVisionSection, kColour, 50},
    };
    PictureValues v;
    for (const Source& s : sources) {
        if (camera_.Kind() != s.bit) continue;
        v = ReadSection(s.file, s.section, s.colourKey, s.defaultValue);
        if (files_.GetInt(s.file, kAppSection, kBrightness, -1) == -1) {
            files_.WriteInt(s.file, kAppSection, kBrightness, v.brightness);
            files_.WriteInt(s.file, kAppSection, kContrast, v.contrast);
            files_.WriteInt(s.file, kAppSection, s.colourKey, v.whiteBalance);
        }
        if (s.bit == VisionPpc2) {
            files_.Write(kVisionFile, kVisionSection, "VideoConf", "0");
            files_.Write(kVisionFile, kVisionSection, "VideoConfVal", "100");
            files_.Write(kVisionFile, kVisionSection, "VideoCapVal", "100");
        }
    }
    values_.Local() = v;
    saved_ = v;
}

void CameraSettings::RecordRequested(int sensorsOn) {
    requested_.pictureSize = camera_.PictureSize().Local();
    requested_.values = values_.Local();
    requested_.sensorsOn = sensorsOn;
}

void CameraSettings::CameraShutdown(platform::Clock& clock, core::Profile& profile) {
    const int index = camera_.VideoDriverIndex();
    if (index >= 0 && index <= 9) profile.WriteInt("DRIVER", "VideoDriver", index);
    camera_.DestroyCaptureWindow();
    // The driver lets go of its files before they are written.
    clock.SleepMs(256);
    const PictureValues& v = values_.Local();
    switch (camera_.Kind()) {
        case GreyQuickCam:
            files_.WriteInt(kQuickCamFile, kQuickCamSection, kBrightness, v.brightness);
            files_.WriteInt(kQuickCamFile, kQuickCamSection, kContrast, v.contrast);
            files_.WriteInt(kQuickCamFile, kQuickCamSection, kWhiteBalance, v.whiteBalance);
            files_.Write(kQuickCamFile, kAppSection, "Size40", "8");
            files_.Write(kQuickCamFile, kAppSection, "Xfermode", "2");
            break;
        case ColorQuickCam:
            files_.WriteInt(kColorQuickCamFile, kColorQuickCamSection, kBrightness, v.brightness);
            files_.WriteInt(kColorQuickCamFile, kColorQuickCamSection, kContrast, v.contrast);
            files_.WriteInt(kColorQuickCamFile, kColorQuickCamSection, kWhiteBalance,
                            v.whiteBalance);
            files_.Write(kColorQuickCamFile, kAppSection, "Xfermode", "3");
            files_.Write(kColorQuickCamFile, kAppSection, "Format", "2");
            break;
        case VisionPpc2:
            files_.WriteInt(kVisionFile, kVisionSection, kBrightness, v.brightness);
            files_.WriteInt(kVisionFile, kVisionSection, kContrast, v.contrast);
            files_.WriteInt(kVisionFile, kVisionSection, kColour, v.whiteBalance);
            break;
        default:
            break;
    }
}

void CameraSettings::WriteVendorValues(const PictureValues& v) {
    const int kind = camera_.Kind();
    if (kind & GreyQuickCam) {
        files_.WriteInt(kQuickCamFile, kQuickCamSection, kBrightness, v.brightness);
        files_.WriteInt(kQuickCamFile, kQuickCamSection, kContrast, v.contrast);
        files_.WriteInt(kQuickCamFile, kQuickCamSection, kWhiteBalance, v.whiteBalance);
    }
    if (kind & ColorQuickCam) {
        files_.WriteInt(kColorQuickCamFile, kColorQuickCamSection, kBrightness, v.brightness);
        files_.WriteInt(kColorQuickCamFile, kColorQuickCamSection, kContrast, v.contrast);
        files_.WriteInt(kColorQuickCamFile, kColorQuickCamSection, kWhiteBalance, v.whiteBalance);
    }
    if (kind & VisionPpc2) {
        files_.WriteInt(kVisionFile, kVisionSection, kBrightness, v.brightness);
        files_.WriteInt(kVisionFile, kVisionSection, kContrast, v.contrast);
        files_.WriteInt(kVisionFile, kVisionSection, kColour, v.whiteBalance);
    }
}

void CameraSettings::WriteSizeKeys(int size) {
    const int kind = camera_.Kind();
    const bool small = size == Small;
    if (kind & GreyQuickCam) {
        files_.WriteInt(kQuickCamFile, kAppSection, "Xfermode", transferOffset_ + (small ? 6 : 2));
        if (transferOffset_ == 1)
            files_.Write(kQuickCamFile, kAppSection, "Size40", small ? "4" : "8");
    }
    if (kind & ColorQuickCam) {
        files_.Write(kColorQuickCamFile, kAppSection, "x", small ? "160" : "320");
        files_.Write(kColorQuickCamFile, kAppSection, "y", small ? "120" : "240");
        files_.Write(kColorQuickCamFile, kAppSection, "Xfermode", "3");
        files_.Write(kColorQuickCamFile, kAppSection, "Format", "2");
    }
}

std::string CameraSettings::ChangeSetting(PictureSetting which, int value, int localMode,
                                          bool earthSite) {
    value = std::clamp(value, 0, 255);
    PictureValues& v = values_[localMode];
    std::string line;
    switch (which) {
        case PictureSetting::Brightness:
            v.brightness = value;
            line = "Brightness=" + std::to_string(value);
            break;
        case PictureSetting::Contrast:
            v.contrast = value;
            line = "Contrast=" + std::to_string(value);
            break;
        case PictureSetting::WhiteBalance:
            v.whiteBalance = value;
            line = "White Balance=" + std::to_string(value);
            break;
    }
    if (localMode == 1 && !earthSite && camera_.Kind() != 0) {
        camera_.DestroyCaptureWindow();
        WriteVendorValues(v);
        camera_.CreateCaptureWindowFor(camera_.PictureSize().Local());
    }
    return line;
}

void CameraSettings::SetPictureSize(int size) {
    camera_.PictureSize().Local() = size;
    camera_.DestroyCaptureWindow();
    WriteSizeKeys(size);
    camera_.RequestRecreation();
}

bool CameraSettings::ApplyLinkRequest(const PictureRequest& request) {
    const int kind = camera_.Kind();
    int& size = camera_.PictureSize().Local();
    PictureValues& own = values_.Local();
    const bool changes = request.pictureSize != size || (kind != 0 && !(request.values == own));
    if (!changes) return false;
    size = request.pictureSize;
    if (kind != 0) own = request.values;
    if (!picture_.FrameSeen()) return true;

    if (kind != 0 && own.brightness == -2) {
        if (kind & GreyQuickCam)
            own = ReadSection(kQuickCamFile, kAppSection, kWhiteBalance, 124);
        else if (kind & ColorQuickCam)
            own = ReadSection(kColorQuickCamFile, kAppSection, kWhiteBalance, 124);
        else
            own = {50, 50, 50};
        saved_ = own;
    }
    camera_.DestroyCaptureWindow();
    if (kind != 0) WriteVendorValues(own);
    WriteSizeKeys(size);
    camera_.CreateCaptureWindowFor(size);
    return true;
}

bool CameraSettings::RefuseSixteenBitFrame(std::size_t bytesUsed, core::ControlView& view) {
    const bool small = bytesUsed == 160 * 120 * 2;
    if (!small && bytesUsed != 320 * 240 * 2) return false;
    if (sixteenBitSeen_) return true;
    sixteenBitSeen_ = true;
    const int kind = camera_.Kind();
    if (kind & ColorQuickCam) {
        camera_.DestroyCaptureWindow();
        files_.Write(kColorQuickCamFile, kAppSection, "Xfermode", "3");
        files_.Write(kColorQuickCamFile, kAppSection, "Format", "2");
        camera_.CreateCaptureWindowFor(small ? Small : Large);
    } else if (kind == VisionPpc2) {
        view.AppendMessage(kSixteenBitVision);
    } else {
        view.AppendMessage(small ? kSixteenBitSmall : kSixteenBitLarge);
    }
    return true;
}

void CameraSettings::ReloadAfterDialog() {
    // The driver's dialog changed its own section; the program's section follows it.
    struct Source {
        const char* file;
        const char* section;
        const char* balanceKey;
    };
    Source src;
    switch (camera_.Kind()) {
        case GreyQuickCam:
            src = {kQuickCamFile, kQuickCamSection, kWhiteBalance};
            break;
        case ColorQuickCam:
            src = {kColorQuickCamFile, kColorQuickCamSection, kWhiteBalance};
            break;
        case VisionPpc2:
            src = {kVisionFile, kVisionSection, kColour};
            break;
        default:
            return;
    }
    const PictureValues v = ReadSection(src.file, src.section, src.balanceKey, 0);
    files_.WriteInt(src.file, kAppSection, kBrightness, v.brightness);
    files_.WriteInt(src.file, kAppSection, kContrast, v.contrast);
    files_.WriteInt(src.file, kAppSection, src.balanceKey, v.whiteBalance);
    values_.Local() = v;
}

}  // namespace imaging
