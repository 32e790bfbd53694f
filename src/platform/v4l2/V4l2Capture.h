// Capture through V4L2: driver n is /dev/video<n>, opened through libv4l2, which converts
// whatever the camera delivers into BGR24, planar YUV 4:2:0 or grey.
#pragma once

#include <string>

#include "platform/CaptureService.h"

namespace platform {

class V4l2CaptureService final : public CaptureService {
public:
    // devicePattern holds one %d for the driver number.
    explicit V4l2CaptureService(std::string devicePattern = "/dev/video%d");
    bool DescribeDriver(int n, CaptureDriverInfo& info) override;
    std::unique_ptr<CaptureWindow> CreateWindow(int left, int top, int width, int height) override;
    std::string DevicePath(int n) const;

private:
    std::string pattern_;
};

}  // namespace platform

namespace platform {
// Whether /dev/video<n> exists at all (a camera that is there but busy still takes its index).
bool DeviceNodeExists(const V4l2CaptureService& service, int n);
}  // namespace platform
