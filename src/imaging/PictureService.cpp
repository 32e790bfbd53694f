// The web picture: up to five grabs, one encoding per frame, NOIMAGE and NOCAMERA outcomes.
#include "imaging/PictureService.h"

#include <cstdio>
#include <cstring>

#include "core/OperatorLog.h"

namespace imaging {
namespace {

// There is a camera to grab from: a capture window with one of the drivers 0..9 in it.
bool CameraThere(const Camera& camera) {
    const int index = camera.VideoDriverIndex();
    return camera.HasWindow() && index >= 0 && index < platform::kCaptureDriverCount;
}

}  // namespace

PictureService::PictureService(platform::EventLoop& loop, platform::Clock& clock, Camera& camera,
                               StationPicture& picture, const core::JpegSettings& jpeg, Warn warn)
    : loop_(loop),
      clock_(clock),
      camera_(camera),
      picture_(picture),
      jpeg_(jpeg),
      warn_(std::move(warn)) {}

int PictureService::NoImageRun() const {
    std::lock_guard hold(mutex_);
    return noImageRun_;
}

WebPicture PictureService::TakeWebPicture(std::uint8_t* buffer, std::size_t capacity,
                                          std::size_t& length) {
    length = 0;
    camera_.webPictureActive = true;
    bool cameraThere = false;
    loop_.InvokeAndWait([&] {
        if (!camera_.HasWindow()) camera_.CreateCaptureWindowFor(camera_.PictureSize().Local());
        cameraThere = CameraThere(camera_);
    });

    for (int attempt = 0; cameraThere && attempt < kWebGrabAttempts; ++attempt) {
        if (attempt > 0) clock_.SleepMs(1);
        bool grabbed = false;
        loop_.InvokeAndWait([&] { grabbed = camera_.HasWindow() && camera_.Grab(); });
        if (!grabbed) continue;
        bool sent = false;
        {
            ImageUse use(picture_.Lock());
            if (use.Acquired()) {
                picture_.EncodeCurrentFrame(true, jpeg_);
                const std::size_t n = picture_.JpegLength();
                if (n > 0 && n <= capacity) {
                    std::memcpy(buffer, picture_.Jpeg(), n);
                    length = n;
                    sent = true;
                }
            }
        }
        // An empty CurrentJpeg (a picture too large, or a codec error) is not sent; the next
        // grab brings a new frame and another chance.
        if (sent) {
            camera_.webPictureActive = false;
            std::lock_guard hold(mutex_);
            noImageRun_ = 0;
            return WebPicture::Jpeg;
        }
    }
    camera_.webPictureActive = false;

    // The window and driver may have changed while grabbing; ask again for the answer.
    bool noCamera = !cameraThere;
    if (!noCamera) {
        loop_.InvokeAndWait([&] { noCamera = !CameraThere(camera_); });
    }
    if (noCamera) return WebPicture::NoCamera;

    int run;
    {
        std::lock_guard hold(mutex_);
        run = ++noImageRun_;
    }
    if (run % kWarnEveryNoImage == 1 && warn_) {
        char text[200];
        std::snprintf(text, sizeof text, kGrabFailedWarning, run * kWebGrabAttempts, run);
        warn_(text);
    }
    return WebPicture::NoImage;
}

}  // namespace imaging
