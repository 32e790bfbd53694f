// Capture devices that are missing or are not cameras are refused cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/v4l2/V4l2Capture.h"
#include "unit/FreshDir.h"

namespace platform {
namespace {

TEST(V4l2CaptureTest, MissingDevicesAndFilesThatAreNoCamerasAreNotDrivers) {
    const std::filesystem::path dir = unit_testing::FreshDir("v4l2");
    // video1 is a plain text file, so a node exists but is not a device; video0 and video10 do not
    // exist at all.
    std::ofstream(dir / "video1") << "not a camera";
    // The pattern's %d takes the device number.
    V4l2CaptureService service((dir / "video%d").string());
    CaptureDriverInfo info;
    EXPECT_FALSE(service.DescribeDriver(0, info));  // missing
    EXPECT_FALSE(service.DescribeDriver(1, info));  // a plain file
    EXPECT_FALSE(service.DescribeDriver(10, info));
    // Whether a node exists is tested separately from whether it is a camera.
    EXPECT_TRUE(DeviceNodeExists(service, 1));
    EXPECT_FALSE(DeviceNodeExists(service, 0));
    auto window = service.CreateWindow(161, 96, 318, 240);
    for (int n : {-1, 0, 1, 10}) EXPECT_FALSE(window->Connect(n)) << n;
    EXPECT_FALSE(window->IsConnected());
    VideoFormat format;
    EXPECT_FALSE(window->GetFormat(format));
    // The callback fails the test if Grab ever delivers a frame.
    EXPECT_FALSE(window->Grab([](const std::uint8_t*, std::size_t) { FAIL(); }));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
