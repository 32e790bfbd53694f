// The web's camera picture: a worker asks for the current picture as a JPEG; the grabs run on
// the main thread while the worker waits, the encoding runs on the worker under the ImageLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/ControlSettings.h"
#include "imaging/Camera.h"
#include "imaging/StationPicture.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"

namespace imaging {

// The fall-back pictures, relative to the site folder (SendDir).
inline constexpr char kNoImageFile[] = "images/NOIMAGE.GIF";
inline constexpr char kNoCameraFile[] = "images/NOCAMERA.GIF";
inline constexpr char kGrabFailedWarning[] =
    "Warning: capGrabFrame() failed %d times in a row - sending NOIMAGE.GIF the %dth time.\n"
    "Check your camera!";
inline constexpr int kWebGrabAttempts = 5;
// The operator is warned at the first NOIMAGE answer of a run of failures and then at every
// tenth, so that a dead camera is noticed without a line for every visitor's request.
inline constexpr int kWarnEveryNoImage = 10;

enum class WebPicture { Jpeg, NoImage, NoCamera };

class PictureService {
public:
    using Warn = std::function<void(const std::string&)>;

    PictureService(platform::EventLoop& loop, platform::Clock& clock, Camera& camera,
                   StationPicture& picture, const core::JpegSettings& jpeg, Warn warn);

    // From a web worker (or the main thread): copies the picture's JPEG into buffer and sets
    // length for WebPicture::Jpeg; otherwise tells which fall-back picture to send.
    WebPicture TakeWebPicture(std::uint8_t* buffer, std::size_t capacity, std::size_t& length);

    int NoImageRun() const;

private:
    platform::EventLoop& loop_;
    platform::Clock& clock_;
    Camera& camera_;
    StationPicture& picture_;
    const core::JpegSettings& jpeg_;
    Warn warn_;
    mutable std::mutex mutex_;
    int noImageRun_ = 0;
};

}  // namespace imaging
