// The station's one picture: CurrentFrame (the last converted camera frame), CurrentJpeg (its
// compressed form, made at most once per frame) and the ImageLock that guards both against the
// capture callback, web workers, the link server and the save command.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/ControlSettings.h"
#include "imaging/GreyTables.h"
#include "platform/CaptureService.h"

namespace imaging {

enum PictureSize : int { Large = 0, Small = 1 };

// FrameKind: what CurrentFrame holds.
enum FrameKind : int {
    NoFrame = 0,
    GreySmall = 1,
    GreyLarge = 2,
    ColourSmall = 3,
    ColourLarge = 4
};

inline constexpr std::size_t kFrameBufferBytes = 320 * 240 * 3 + 10;
inline constexpr std::size_t kJpegBufferBytes = 230400;

// The lock with its busy flag. A user takes the lock and gives up its work when the flag is
// set; otherwise it sets the flag for as long as it works on the picture.
class ImageLock {
public:
    std::recursive_mutex& Mutex() { return mutex_; }
    bool busy = false;

private:
    std::recursive_mutex mutex_;
};

// Holds the ImageLock with the busy flag set for its lifetime; Acquired() is false when the
// flag was already set (the work must be given up).
class ImageUse {
public:
    explicit ImageUse(ImageLock& lock);
    ~ImageUse();
    ImageUse(const ImageUse&) = delete;
    ImageUse& operator=(const ImageUse&) = delete;
    bool Acquired() const { return acquired_; }

private:
    ImageLock& lock_;
    std::unique_lock<std::recursive_mutex> hold_;
    bool acquired_ = false;
};

class StationPicture {
public:
    StationPicture();

    // The frame and JPEG buffers exist only when the network is usable; without them frames
    // are ignored.
    void Allocate();
    void Release();
    bool Allocated() const { return !frame_.empty(); }
    void SetGreyTables(const GreyTables& tables) { tables_ = tables; }
    const GreyTables& Tables() const { return tables_; }

    // The capture callback: converts a frame of the given source format into CurrentFrame at
    // the station's picture size. Always accepts the frame.
    bool FrameArrived(const platform::VideoFormat& source, int pictureSize,
                      const std::uint8_t* data, std::size_t bytesUsed);

    // Compresses CurrentFrame into CurrentJpeg unless this frame was already compressed. The
    // caller holds an ImageUse. A picture that does not fit CurrentJpeg leaves it empty.
    void EncodeCurrentFrame(bool colour, const core::JpegSettings& settings);
    // Encodes in colour and writes CurrentJpeg to path; false when the lock is busy, there is
    // no picture or the file cannot be written.
    bool SaveCurrentJpeg(const std::string& path, const core::JpegSettings& settings);

    ImageLock& Lock() { return lock_; }
    // Under the lock:
    std::uint8_t* Frame() { return frame_.data(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Kind() const { return kind_; }
    std::size_t BytesUsed() const { return bytesUsed_; }
    bool Encoded() const { return encoded_; }
    const std::uint8_t* Jpeg() const { return jpeg_.data(); }
    std::size_t JpegLength() const { return jpegLength_; }

    // Set by the first frame and never cleared (the link server and the camera settings wait
    // for it). Readable from any thread.
    bool FrameSeen() const { return frameSeen_; }

private:
    void ConvertPlanarYuv(const platform::VideoFormat& source, const std::uint8_t* data,
                          std::size_t n);
    void CopyWithCropping(const platform::VideoFormat& source, int rowBytesSource,
                          int rowBytesTarget, const std::uint8_t* data, std::size_t n);

    ImageLock lock_;
    GreyTables tables_;
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint8_t> jpeg_;
    std::size_t jpegLength_ = 0;
    int width_ = 320;
    int height_ = 240;
    int kind_ = NoFrame;
    std::size_t bytesUsed_ = 0;
    bool encoded_ = false;
    std::atomic<bool> frameSeen_{false};
};

}  // namespace imaging
