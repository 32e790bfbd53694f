// Video capture: drivers 0..9, each with a name and version, reached through a capture window
// that connects one driver at a time, negotiates a frame format and grabs single frames
// synchronously into a callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

inline constexpr int kCaptureDriverCount = 10;

// The frame format of a connected driver: bottom-up 24-bit BGR, 12-bit planar YUV 4:2:0
// (Y, then U, then V, top-down) or 8-bit grey (bottom-up).
struct VideoFormat {
    int width = 0;
    int height = 0;
    int planes = 1;
    int bitCount = 24;
    std::uint32_t imageSize = 0;
};

struct CaptureDriverInfo {
    std::string name;
    std::string version;
};

struct CaptureCapabilities {
    bool hasFormatDialog = false;
    bool hasSourceDialog = false;
};

// A frame as the driver delivered it: its bytes and how many of them the frame used.
using FrameCallback = std::function<void(const std::uint8_t* data, std::size_t bytesUsed)>;

// One capture window: the preview area of the control window, or an off-screen object with
// the same life when there is no window.
class CaptureWindow {
public:
    virtual ~CaptureWindow() = default;

    virtual bool Connect(int driver) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // The connected driver's name, empty when none.
    virtual std::string DriverName() const = 0;
    virtual bool GetFormat(VideoFormat& format) const = 0;
    // The driver may adjust what it is asked for; GetFormat tells what it took.
    virtual bool SetFormat(const VideoFormat& format) = 0;
    virtual bool GetCapabilities(CaptureCapabilities& caps) const = 0;
    // Grabs one frame; on success the callback has run before this returns.
    virtual bool Grab(const FrameCallback& onFrame) = 0;
    virtual void ShowPreview(bool shown) = 0;
    virtual void Move(int left, int top, int width, int height) = 0;
    // Opens the driver's own format or source dialog; false when it has none.
    virtual bool OpenFormatDialog() { return false; }
    virtual bool OpenSourceDialog() { return false; }
};

class CaptureService {
public:
    virtual ~CaptureService() = default;
    // Driver n (0..9): false when there is none.
    virtual bool DescribeDriver(int n, CaptureDriverInfo& info) = 0;
    virtual std::unique_ptr<CaptureWindow> CreateWindow(int left, int top, int width,
                                                        int height) = 0;
};

}  // namespace platform
