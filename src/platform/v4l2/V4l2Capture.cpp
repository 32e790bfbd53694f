// The V4L2 capture window: one open device, its negotiated format and synchronous grabs that
// wait at most kGrabWaitMs for a frame, so that a stalled camera never holds the main loop.
#include "platform/v4l2/V4l2Capture.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Long enough for the next frame of a 25 fps camera; a stalled camera costs the main loop no
// more than this per grab.
constexpr int kGrabWaitMs = 40;
// Frames larger than this are refused (a 16-megapixel BGR frame).
constexpr std::size_t kMaxFrameBytes = 48u << 20;

// Retries a v4l2_ioctl interrupted by a signal, so callers see only real failures.
int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = v4l2_ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

// Uses device_caps when the driver sets V4L2_CAP_DEVICE_CAPS, because capabilities then describes
// the whole physical device, including nodes that may not capture.
bool QueryCapture(int fd, v4l2_capability& cap) {
    std::memset(&cap, 0, sizeof cap);
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return false;
    const unsigned caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

// Only these three formats are understood; any other format the driver picks gives 0, which makes
// Apply fail. PixelFormatOf is the inverse mapping.
int BitCountOf(unsigned pixelFormat) {
    switch (pixelFormat) {
        case V4L2_PIX_FMT_BGR24:
            return 24;
        case V4L2_PIX_FMT_YUV420:
            return 12;
        case V4L2_PIX_FMT_GREY:
            return 8;
        default:
            return 0;
    }
}

unsigned PixelFormatOf(int bitCount) {
    switch (bitCount) {
        case 24:
            return V4L2_PIX_FMT_BGR24;
        case 12:
            return V4L2_PIX_FMT_YUV420;
        case 8:
            return V4L2_PIX_FMT_GREY;
        default:
            return 0;
    }
}

class V4l2CaptureWindow final : public CaptureWindow {
public:
    explicit V4l2CaptureWindow(const V4l2CaptureService& service) : service_(service) {}
    ~V4l2CaptureWindow() override { Disconnect(); }

    // Connecting replaces any earlier device; an index outside 0 to kCaptureDriverCount - 1 fails
    // before anything is opened.
    bool Connect(int driver) override {
        Disconnect();
        if (driver < 0 || driver >= kCaptureDriverCount) return false;
        const std::string path = service_.DevicePath(driver);
        const int raw = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (raw < 0) return false;
        // v4l2_fd_open wraps the descriptor so libv4l2 can convert formats; from here on it is
        // closed through v4l2_close in Disconnect.
        fd_ = v4l2_fd_open(raw, 0);
        if (fd_ < 0) {
            ::close(raw);
            return false;
        }
        v4l2_capability cap;
        if (!QueryCapture(fd_, cap)) {
            Disconnect();
            return false;
        }
        name_ = reinterpret_cast<const char*>(cap.card);
        // Start from the camera's own size in BGR, which libv4l2 can always deliver.
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // 320 by 240 is used when the current format cannot be read.
        int width = 320, height = 240;
        if (Ioctl(fd_, VIDIOC_G_FMT, &f) == 0) {
            width = static_cast<int>(f.fmt.pix.width);
            height = static_cast<int>(f.fmt.pix.height);
        }
        if (!Apply(width, height, 24)) {
            Disconnect();
            return false;
        }
        return true;
    }

    void Disconnect() override {
        if (fd_ >= 0) v4l2_close(fd_);
        fd_ = -1;
        name_.clear();
    }

    bool IsConnected() const override { return fd_ >= 0; }
    std::string DriverName() const override { return name_; }

    bool GetFormat(VideoFormat& format) const override {
        if (fd_ < 0) return false;
        format = format_;
        return true;
    }

    bool SetFormat(const VideoFormat& format) override {
        // Only bit counts 24, 12 and 8 are accepted; the driver may still adjust width and height,
        // and GetFormat then reports the adjusted values.
        if (fd_ < 0 || PixelFormatOf(format.bitCount) == 0) return false;
        return Apply(format.width, format.height, format.bitCount);
    }

    // No capabilities are reported: caps is reset to defaults, and the result only tells whether a
    // device is open.
    bool GetCapabilities(CaptureCapabilities& caps) const override {
        caps = {};
        return fd_ >= 0;
    }

    bool Grab(const FrameCallback& onFrame) override {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        // libv4l2 starts streaming on the first read; poll alone would wait for nothing.
        ssize_t n = v4l2_read(fd_, raw_.data(), raw_.size());
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (::poll(&p, 1, kGrabWaitMs) <= 0) return false;
            n = v4l2_read(fd_, raw_.data(), raw_.size());
        }
        if (n <= 0) return false;
        const auto used = static_cast<std::size_t>(n);
        // 12-bit YUV420 frames are planar and are passed on exactly as read, without flipping.
        if (format_.bitCount == 12) {
            onFrame(raw_.data(), used);
            return true;
        }
        // V4L2 rows are top-down and may be padded; the station's 24- and 8-bit frames are
        // bottom-up without padding.
        const std::size_t stride = static_cast<std::size_t>(stride_);
        const std::size_t row = static_cast<std::size_t>(format_.width) * format_.bitCount / 8;
        // For example 640 by 480 at 24 bits with a 1920-byte stride gives row = 1920; a short read
        // of 460800 bytes gives 240 rows, and only those are flipped and passed on.
        const std::size_t rows = std::min<std::size_t>(used / stride, format_.height);
        frame_.resize(rows * row);
        for (std::size_t r = 0; r < rows; ++r)
            std::memcpy(&frame_[(rows - 1 - r) * row], &raw_[r * stride], row);
        onFrame(frame_.data(), frame_.size());
        return true;
    }

    void ShowPreview(bool) override {}
    void Move(int, int, int, int) override {}

private:
    // The driver may change any requested value, so every stored value is read back from f after
    // S_FMT rather than taken from the request.
    bool Apply(int width, int height, int bitCount) {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Zero or negative sizes fall back to 320 by 240.
        f.fmt.pix.width = static_cast<unsigned>(width > 0 ? width : 320);
        f.fmt.pix.height = static_cast<unsigned>(height > 0 ? height : 240);
        f.fmt.pix.pixelformat = PixelFormatOf(bitCount);
        f.fmt.pix.field = V4L2_FIELD_ANY;
        if (Ioctl(fd_, VIDIOC_S_FMT, &f) != 0) return false;
        const int taken = BitCountOf(f.fmt.pix.pixelformat);
        if (taken == 0 || f.fmt.pix.width == 0 || f.fmt.pix.height == 0) return false;
        format_.width = static_cast<int>(f.fmt.pix.width);
        format_.height = static_cast<int>(f.fmt.pix.height);
        format_.bitCount = taken;
        format_.planes = 1;
        // For 24 and 8 bits the stride is width times bytes per pixel, raised to the driver's
        // bytesperline when that is larger; YUV420 uses the Y plane's width. For example 640 by
        // 480 at 12 bits gives a stride of 640 and a size of 640 * 480 * 3 / 2 = 460800.
        const std::size_t minStride =
            static_cast<std::size_t>(format_.width) * (taken == 12 ? 1 : taken / 8);
        stride_ = static_cast<int>(std::max<std::size_t>(f.fmt.pix.bytesperline, minStride));
        if (taken == 12) stride_ = format_.width;
        const std::size_t size = taken == 12 ? minStride * format_.height * 3 / 2
                                             : static_cast<std::size_t>(stride_) * format_.height;
        // A zero size or one above kMaxFrameBytes fails the Apply.
        if (size == 0 || size > kMaxFrameBytes) return false;
        format_.imageSize = static_cast<std::uint32_t>(size);
        // The buffer takes the larger of the computed size and the driver's sizeimage, so a whole
        // frame fits one read.
        raw_.assign(std::max<std::size_t>(size, f.fmt.pix.sizeimage), 0);
        return true;
    }

    // Only a reference is kept, so the service must outlive every window it creates.
    const V4l2CaptureService& service_;
    int fd_ = -1;
    std::string name_;
    VideoFormat format_;
    int stride_ = 0;
    std::vector<std::uint8_t> raw_, frame_;
};

}  // namespace

V4l2CaptureService::V4l2CaptureService(std::string devicePattern)
    : pattern_(std::move(devicePattern)) {}

// pattern_ is a printf format receiving n as its only argument, so /dev/video%d with 2 gives
// /dev/video2; longer results are cut to 255 characters.
std::string V4l2CaptureService::DevicePath(int n) const {
    char path[256];
    std::snprintf(path, sizeof path, pattern_.c_str(), n);
    return path;
}

// Opens the node only long enough to query it; a node that exists but cannot capture returns
// false, and info is written only on success.
bool V4l2CaptureService::DescribeDriver(int n, CaptureDriverInfo& info) {
    if (n < 0 || n >= kCaptureDriverCount) return false;
    const int fd = ::open(DevicePath(n).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap;
    // libv4l2 passes calls on a descriptor it did not open straight to the kernel.
    const bool ok = QueryCapture(fd, cap);
    ::close(fd);
    if (!ok) return false;
    info.name = reinterpret_cast<const char*>(cap.card);
    char version[32];
    // The version packs major, minor and patch into three bytes, so 0x050F02 reads as 5.15.2.
    std::snprintf(version, sizeof version, "%u.%u.%u", (cap.version >> 16) & 0xff,
                  (cap.version >> 8) & 0xff, cap.version & 0xff);
    info.version = version;
    return true;
}

// Position and size are ignored, and the window shows no preview, since ShowPreview and Move do
// nothing.
std::unique_ptr<CaptureWindow> V4l2CaptureService::CreateWindow(int, int, int, int) {
    return std::make_unique<V4l2CaptureWindow>(*this);
}

// Only checks that the node exists; it may still fail to open or not capture video.
bool DeviceNodeExists(const V4l2CaptureService& service, int n) {
    return ::access(service.DevicePath(n).c_str(), F_OK) == 0;
}

}  // namespace platform
