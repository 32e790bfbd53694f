// The capture window's life and the main tick's grabs.
#include "imaging/Camera.h"

#include <algorithm>
#include <fstream>

#include "core/ControlSettings.h"
#include "imaging/CameraKind.h"
#include "imaging/ReceivedPicture.h"

namespace imaging {
namespace {

// The size of the driver's format record: a 40-byte bitmap header and, for 8 bits or fewer, a
// colour table.
std::size_t FormatRecordSize(const platform::VideoFormat& f) {
    // A colour table holds 4 bytes per possible colour: 1 bit gives 40 + 8 = 48 bytes, 8 bits give
    // 40 + 1024 = 1064, and other depths give 40.
    return 40 + (f.bitCount >= 1 && f.bitCount <= 8 ? (std::size_t{4} << f.bitCount) : 0);
}

}  // namespace

Camera::Camera(platform::CaptureService& capture, core::Profile& profile, StationPicture& picture,
               core::ControlView& view, platform::Clock& clock)
    : capture_(capture), profile_(profile), picture_(picture), view_(view), clock_(clock) {}

Camera::~Camera() = default;

void Camera::NoteFormatSize(std::size_t size) {
    // The recorded size only grows; a size outside 1 to kFormatBufferMax is replaced by
    // kFormatBufferFallback.
    if (size <= formatBufferSize_) return;
    formatBufferSize_ = size >= 1 && size <= kFormatBufferMax
                            ? size
                            : static_cast<std::size_t>(kFormatBufferFallback);
}

void Camera::CreateCaptureWindow(int width, int height) {
    const AreaPlace place = PlaceInPictureArea(width, height);
    // creating_ stops Tick from starting a second creation while this one runs; every exit path
    // clears it.
    creating_ = true;
    window_ = capture_.CreateWindow(place.left, place.top, place.width, place.height);
    // Format and capabilities are cleared so nothing from a previous window survives a failed
    // negotiation.
    format_ = {};
    caps_ = {};

    const int configured = profile_.GetInt(core::kDriverSection, "VideoDriver", 0);
    videoDriverIndex_ = configured;
    if (!window_ || !window_->Connect(configured)) {
        videoDriverIndex_ = kNoDriver;
        // Every other driver index is tried in turn, skipping the configured one already tried;
        // the first that connects is stored as the new VideoDriver.
        for (int n = 0; window_ && n < platform::kCaptureDriverCount; ++n) {
            if (n == configured || !window_->Connect(n)) continue;
            videoDriverIndex_ = n;
            profile_.WriteInt(core::kDriverSection, "VideoDriver", n);
            break;
        }
        if (videoDriverIndex_ == kNoDriver) {
            creating_ = false;
            // When no driver connects, the window object is kept and VideoDriverIndex reports
            // kNoDriver.
            return;
        }
    }

    platform::VideoFormat format;
    if (window_->GetFormat(format)) {
        NoteFormatSize(FormatRecordSize(format));
        // The whole area's width asks the driver for the full 320 columns.
        const int w = place.width == kPictureAreaWidth ? 320 : place.width;
        const int h = place.height;
        format.width = w;
        format.height = h;
        // For example, 24 bits, 1 plane and 160 x 120 give 24 * 1 * 120 * 160 / 8 = 57600 bytes.
        format.imageSize = static_cast<std::uint32_t>(format.bitCount * format.planes * h * w / 8);
        window_->SetFormat(format);
        // The format is read back, so format_ holds what the driver accepted rather than what was
        // asked for.
        window_->GetFormat(format_);
    }
    if (!window_->GetCapabilities(caps_)) caps_ = {};
    DetectKind();
    creating_ = false;
}

void Camera::CreateCaptureWindowFor(int pictureSize) {
    if (pictureSize == Small)
        CreateCaptureWindow(160, 120);
    else
        CreateCaptureWindow(kPictureAreaWidth, kPictureAreaHeight);
}

void Camera::DetectKind() {
    kind_ = DetectCameraKind(window_ ? window_->DriverName() : std::string());
    // The three warning lines appear at most once per Camera, however many windows are created.
    if (kind_ == 0 && !unknownCameraWarned_) {
        unknownCameraWarned_ = true;
        view_.ClearMessages();
        view_.AppendMessage(kUnknownCameraLine1);
        view_.AppendMessage(kUnknownCameraLine2);
        view_.AppendMessage(kUnknownCameraLine3);
    }
}

bool Camera::ReadFormatIfFits(platform::VideoFormat& format) const {
    if (!window_ || !window_->GetFormat(format)) return false;
    return FormatRecordSize(format) >= formatBufferSize_;
}

void Camera::DestroyCaptureWindow() {
    view_.HidePreview();
    window_.reset();
}

bool Camera::Grab() {
    if (!window_ || !window_->IsConnected()) return false;
    // The format is copied before the grab so the callback records the format in force when the
    // frame was taken.
    const platform::VideoFormat format = format_;
    const int size = pictureSize_.Local();
    return window_->Grab([&](const std::uint8_t* data, std::size_t used) {
        // The driver's buffer is copied, so lastFrame_ stays valid after the callback returns.
        lastFrame_.assign(data, data + used);
        lastFormat_ = format;
        picture_.FrameArrived(format, size, data, used);
    });
}

// The preview shows frames the panel can draw directly (24-bit colour, 8-bit grey).
void Camera::ShowLastFrame() {
    const platform::VideoFormat& f = lastFormat_;
    if ((f.bitCount != 24 && f.bitCount != 8) || f.width < 1 || f.height < 1) return;
    // The frame must hold width * height * bytes per pixel, for example 160 * 120 * 3 = 57600;
    // shorter frames are not shown.
    const std::size_t need = static_cast<std::size_t>(f.width) * f.height * (f.bitCount / 8);
    if (lastFrame_.size() < need) return;
    view_.ShowPreview({lastFrame_.data(), need, f.width, f.height, f.bitCount},
                      pictureSize_.Local() == Small);
}

bool Camera::SaveFrameDib(const std::string& path) const {
    const platform::VideoFormat& f = lastFormat_;
    if (lastFrame_.empty() || (f.bitCount != 24 && f.bitCount != 8) || f.width < 1) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(f.width) * f.bitCount / 8;
    // Rows are rounded up to four bytes: a width of 161 at 24 bits gives 483 bytes and a stride of
    // 484.
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    if (lastFrame_.size() < rowBytes * f.height) return false;
    DisplayHeader header;
    header.width = f.width;
    header.height = f.height;
    header.bitCount = f.bitCount;
    header.imageSize = static_cast<std::uint32_t>(stride * f.height);
    if (f.bitCount == 8) {
        header.coloursUsed = 256;
        // An 8-bit frame is written with a 256-entry grey table, so index g shows as grey level g.
        for (int g = 0; g < 256; ++g) {
            const auto v = static_cast<std::uint8_t>(g);
            header.colourTable.push_back({v, v, v, 0});
        }
    }
    const std::vector<std::uint8_t> info = header.Bytes();
    // The pixels start after the 14-byte file header and the info header with its colour table.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size());
    const std::vector<std::uint8_t> fileHeader =
        BitmapFileHeader(offset + header.imageSize, offset);
    std::string file(fileHeader.begin(), fileHeader.end());
    file.append(info.begin(), info.end());
    // Frames are bottom-up already; bitmap rows are padded to four bytes.
    for (int r = 0; r < f.height; ++r) {
        // Source rows are read unpadded at rowBytes apart; only the written rows carry the stride
        // padding.
        file.append(reinterpret_cast<const char*>(&lastFrame_[r * rowBytes]), rowBytes);
        file.append(stride - rowBytes, '\0');
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out.flush());
}

void Camera::ReadCaptureTime() {
    // A negative CaptureTime reads as 0, which means a grab on every tick.
    captureTimeSeconds_ = std::max(0, profile_.GetInt(core::kSandpiperSection, "CaptureTime", 0));
}

void Camera::Tick(const CameraNeeds& needs) {
    // While a web request takes a picture, the whole step is skipped, creation and destruction
    // included.
    if (webPictureActive) return;
    const bool needed = needs.windowShown || needs.siteConnected || needs.settingsDialogOpen;
    if (window_ && needed) {
        window_->ShowPreview(needs.localMode == 1);
        const std::int64_t now = clock_.NowMs();
        // lastGrabMs_ moves only on a successful grab, so a failed grab is retried on the next
        // tick.
        if (captureTimeSeconds_ == 0 || now - lastGrabMs_ >= captureTimeSeconds_ * 1000LL) {
            if (Grab()) {
                lastGrabMs_ = now;
                // framesToSkip_ counts down once per successful grab and never goes below zero.
                if (framesToSkip_ > 0) --framesToSkip_;
                if (needs.localMode == 1) ShowLastFrame();
            }
        }
        if (needs.localMode != 1) view_.HidePreview();
    }
    // The window is kept while local mode is 1, a site is connected, the settings dialog is open,
    // or a recreation is pending; a shown window alone does not keep it.
    if (needs.localMode == 1 || needs.siteConnected || needs.settingsDialogOpen ||
        recreationRequested_) {
        if (!window_ && !creating_) {
            CreateCaptureWindowFor(pictureSize_.Local());
            // The request is cleared only once creation has been started.
            recreationRequested_ = false;
        }
    } else if (window_) {
        DestroyCaptureWindow();
    }
}

}  // namespace imaging
