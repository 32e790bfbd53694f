// Picture settings and the vendor files, by camera kind.
#include "imaging/CameraSettings.h"

#include <algorithm>

#include "core/ControlSettings.h"
#include "imaging/CameraKind.h"

namespace imaging {
namespace {

// These keys are shared by every vendor file; only the key of the third value differs per camera.
constexpr char kBrightness[] = "Brightness";
constexpr char kContrast[] = "Contrast";
constexpr char kWhiteBalance[] = "WhiteBalance1";
constexpr char kColour[] = "Colour";

// Where a known camera keeps its picture settings: its file, the driver's own section, the key
// of the third value, and what a missing value reads as at start-up.
struct VendorSection {
    int kind;
    const char* file;
    const char* section;
    const char* balanceKey;
    int startUpDefault;
};

// SectionOf returns the row whose kind matches exactly, so a value holding two kind bits, such as
// 3, finds no row and counts as unknown here.
constexpr VendorSection kVendorSections[] = {
    {GreyQuickCam, kQuickCamFile, kQuickCamSection, kWhiteBalance, 124},
    {ColorQuickCam, kColorQuickCamFile, kColorQuickCamSection, kWhiteBalance, 124},
    {VisionPpc2, kVisionFile, kVisionSection, kColour, 50},
};

// The section of a camera kind; none for a camera the station does not know.
const VendorSection* SectionOf(int kind) {
    for (const VendorSection& s : kVendorSections)
        if (s.kind == kind) return &s;
    return nullptr;
}

// Each of the three values falls back to defaultValue when its key is missing.
PictureValues ReadValues(const VendorFiles& files, const VendorSection& vendor, const char* section,
                         int defaultValue) {
    return {files.GetInt(vendor.file, section, kBrightness, defaultValue),
            files.GetInt(vendor.file, section, kContrast, defaultValue),
            files.GetInt(vendor.file, section, vendor.balanceKey, defaultValue)};
}

// The values are written under the same keys ReadValues reads, so writing and then reading a
// section gives back the same values.
void WriteValues(VendorFiles& files, const VendorSection& vendor, const char* section,
                 const PictureValues& v) {
    files.WriteInt(vendor.file, section, kBrightness, v.brightness);
    files.WriteInt(vendor.file, section, kContrast, v.contrast);
    files.WriteInt(vendor.file, section, vendor.balanceKey, v.whiteBalance);
}

// The transfer modes the station runs the QuickCams in.
void WriteQuickCamTransfer(VendorFiles& files) {
    files.Write(kQuickCamFile, kAppSection, "Size40", "8");
    files.Write(kQuickCamFile, kAppSection, "Xfermode", "2");
}

void WriteColorQuickCamTransfer(VendorFiles& files) {
    files.Write(kColorQuickCamFile, kAppSection, "Xfermode", "3");
    files.Write(kColorQuickCamFile, kAppSection, "Format", "2");
}

}  // namespace

CameraSettings::CameraSettings(Camera& camera, VendorFiles& files, const StationPicture& picture)
    : camera_(camera), files_(files), picture_(picture) {}

void CameraSettings::CameraStartUp() {
    // The transfer keys go only into files that can be updated, and always before the capture
    // window is created.
    if (files_.CanUpdate(kColorQuickCamFile)) WriteColorQuickCamTransfer(files_);
    if (files_.CanUpdate(kQuickCamFile)) WriteQuickCamTransfer(files_);
    camera_.CreateCaptureWindowFor(Large);
    // If Xfermode reads back as 2, transferOffset_ keeps its value. Otherwise the difference is
    // kept: a missing key (-1) gives -3, and 3 gives 1. WriteSizeKeys adds this offset to the
    // Xfermode it writes.
    const int xfermode = files_.GetInt(kQuickCamFile, kAppSection, "Xfermode", -1);
    if (xfermode != 2) transferOffset_ = xfermode - 2;

    // An unknown camera keeps the PictureValues defaults of 124.
    PictureValues v;
    if (const VendorSection* s = SectionOf(camera_.Kind())) {
        // Missing keys in the driver's own section read as 124 for the QuickCams and 50 for the
        // Vision PPC2.
        v = ReadValues(files_, *s, s->section, s->startUpDefault);
        // The program's section is seeded only when it has no Brightness key yet.
        if (files_.GetInt(s->file, kAppSection, kBrightness, -1) == -1)
            WriteValues(files_, *s, kAppSection, v);
        if (s->kind == VisionPpc2) {
            files_.Write(kVisionFile, kVisionSection, "VideoConf", "0");
            files_.Write(kVisionFile, kVisionSection, "VideoConfVal", "100");
            files_.Write(kVisionFile, kVisionSection, "VideoCapVal", "100");
        }
    }
    // The local values and saved_ start out equal.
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
    // Only indices 0 to 9 are stored; any other index leaves the profile's VideoDriver unchanged.
    if (index >= 0 && index <= 9) profile.WriteInt(core::kDriverSection, "VideoDriver", index);
    camera_.DestroyCaptureWindow();
    // The driver lets go of its files before they are written.
    clock.SleepMs(256);
    // An unknown camera leaves its vendor files untouched at shutdown.
    const VendorSection* s = SectionOf(camera_.Kind());
    if (!s) return;
    WriteValues(files_, *s, s->section, values_.Local());
    // The QuickCam transfer keys are restored after the values are written back.
    if (s->kind == GreyQuickCam) WriteQuickCamTransfer(files_);
    if (s->kind == ColorQuickCam) WriteColorQuickCamTransfer(files_);
}

void CameraSettings::WriteVendorValues(const PictureValues& v) {
    if (const VendorSection* s = SectionOf(camera_.Kind())) WriteValues(files_, *s, s->section, v);
}

void CameraSettings::WriteSizeKeys(int size) {
    const int kind = camera_.Kind();
    const bool small = size == Small;
    // Kinds are tested as bits here, so a value holding both QuickCam bits gets both sets of keys.
    if (kind & GreyQuickCam) {
        // A small picture writes offset + 6 and a large one offset + 2. For example, offset 1 with
        // a small picture writes 7. Size40 is written only when the offset is 1.
        files_.WriteInt(kQuickCamFile, kAppSection, "Xfermode", transferOffset_ + (small ? 6 : 2));
        if (transferOffset_ == 1)
            files_.Write(kQuickCamFile, kAppSection, "Size40", small ? "4" : "8");
    }
    if (kind & ColorQuickCam) {
        files_.Write(kColorQuickCamFile, kAppSection, "x", small ? "160" : "320");
        files_.Write(kColorQuickCamFile, kAppSection, "y", small ? "120" : "240");
        WriteColorQuickCamTransfer(files_);
    }
}

std::string CameraSettings::ChangeSetting(PictureSetting which, int value, int localMode,
                                          bool earthSite) {
    // For example, 300 is stored as 255 and the line reads "Brightness=255".
    value = std::clamp(value, 0, 255);
    // Only the given mode's values change. Outside mode 1, on an earth site or with an unknown
    // camera, nothing reaches the vendor file.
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
        // The vendor values are written while no capture window exists. The window is then
        // recreated at the current local size.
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
    // The window stays destroyed until the recreation it requests here.
    camera_.RequestRecreation();
}

bool CameraSettings::ApplyLinkRequest(const PictureRequest& request) {
    const int kind = camera_.Kind();
    int& size = camera_.PictureSize().Local();
    PictureValues& own = values_.Local();
    // A change means a different size or, for a known camera, different values. An unknown camera
    // ignores the values, and no change returns false without touching the window.
    const bool changes = request.pictureSize != size || (kind != 0 && !(request.values == own));
    if (!changes) return false;
    size = request.pictureSize;
    if (kind != 0) own = request.values;
    // Before any frame has been seen, only the stored size and values change, yet true is still
    // returned.
    if (!picture_.FrameSeen()) return true;

    // A brightness of -2 replaces the values. The QuickCams take the program section's values
    // (default 124); any other kind takes 50, 50, 50. saved_ follows.
    if (kind != 0 && own.brightness == -2) {
        const VendorSection* s = SectionOf(kind);
        if (s && s->kind != VisionPpc2)
            own = ReadValues(files_, *s, kAppSection, 124);
        else
            own = {50, 50, 50};
        saved_ = own;
    }
    // As elsewhere, the window is destroyed before the vendor values and size keys are written and
    // recreated after them.
    camera_.DestroyCaptureWindow();
    if (kind != 0) WriteVendorValues(own);
    WriteSizeKeys(size);
    camera_.CreateCaptureWindowFor(size);
    return true;
}

bool CameraSettings::RefuseSixteenBitFrame(std::size_t bytesUsed, core::ControlView& view) {
    // Only two byte counts count as 16-bit frames: 160*120*2 = 38400 (small) and 320*240*2 =
    // 153600 (large). Any other count returns false.
    const bool small = bytesUsed == 160 * 120 * 2;
    if (!small && bytesUsed != 320 * 240 * 2) return false;
    // After the first such frame, later ones are refused without any further action.
    if (sixteenBitSeen_) return true;
    sixteenBitSeen_ = true;
    const int kind = camera_.Kind();
    // A Color QuickCam gets its transfer keys rewritten and its window recreated at the frame's
    // size. The other kinds get a message for the operator instead.
    if (kind & ColorQuickCam) {
        camera_.DestroyCaptureWindow();
        WriteColorQuickCamTransfer(files_);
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
    const VendorSection* s = SectionOf(camera_.Kind());
    if (!s) return;
    // Missing keys read as 0 here, not as the start-up default. saved_ is left as it was.
    const PictureValues v = ReadValues(files_, *s, s->section, 0);
    WriteValues(files_, *s, kAppSection, v);
    values_.Local() = v;
}

}  // namespace imaging
