// The simulated camera: its three frame formats and a picture that follows the rover.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "sim/camera/SimulatedCamera.h"

namespace sim {
namespace {

struct Camera : ::testing::Test {
    Camera() : world(clock), service(3, [this] { return &world; }) {
        window = service.CreateWindow(161, 96, 318, 240);
    }
    std::vector<std::uint8_t> Grab() {
        std::vector<std::uint8_t> frame;
        EXPECT_TRUE(window->Grab(
            [&](const std::uint8_t* data, std::size_t n) { frame.assign(data, data + n); }));
        return frame;
    }
    // The centre of the rover's red body in a bottom-up BGR frame of 320 x 240.
    std::pair<double, double> RoverCentre(const std::vector<std::uint8_t>& bgr) {
        double sx = 0, sy = 0, n = 0;
        for (int row = 0; row < 240; ++row)
            for (int x = 0; x < 320; ++x) {
                const std::uint8_t* p = &bgr[(row * 320 + x) * 3];
                if (p[2] > 150 && p[1] < 90 && p[0] < 90) sx += x, sy += row, ++n;
            }
        EXPECT_GT(n, 20);
        return {sx / n, sy / n};
    }

    platform::ManualClock clock;
    World world;
    SimulatedCameraService service;
    std::unique_ptr<platform::CaptureWindow> window;
};

TEST_F(Camera, OnlyItsOwnIndexConnects) {
    platform::CaptureDriverInfo info;
    EXPECT_FALSE(service.DescribeDriver(0, info));
    ASSERT_TRUE(service.DescribeDriver(3, info));
    EXPECT_EQ(info.name, kSimulatedCameraName);
    EXPECT_FALSE(window->Connect(0));
    EXPECT_FALSE(window->Grab([](const std::uint8_t*, std::size_t) {}));
    EXPECT_TRUE(window->Connect(3));
}

TEST_F(Camera, DeliversEachFormatInItsSize) {
    ASSERT_TRUE(window->Connect(3));
    struct Case {
        int w, h, bits;
        std::size_t bytes;
    } cases[] = {{320, 240, 24, 230400}, {160, 120, 12, 28800}, {320, 240, 8, 76800}};
    for (const Case& c : cases) {
        ASSERT_TRUE(window->SetFormat({c.w, c.h, 1, c.bits, 0}));
        platform::VideoFormat f;
        ASSERT_TRUE(window->GetFormat(f));
        EXPECT_EQ(f.width, c.w);
        EXPECT_EQ(f.bitCount, c.bits);
        EXPECT_EQ(Grab().size(), c.bytes);
    }
    EXPECT_FALSE(window->SetFormat({320, 240, 1, 16, 0}));
}

TEST_F(Camera, PictureFollowsTheRover) {
    ASSERT_TRUE(window->Connect(3));
    const auto before = RoverCentre(Grab());
    // Bottom-up: the rover at y = 0.5 m of 1.5 m sits a third of the way up.
    EXPECT_NEAR(before.second, 80, 3);
    EXPECT_NEAR(before.first, 80, 3);
    world.SetMotor(0, 7);
    world.SetMotor(1, 7);
    clock.AdvanceMs(2000);  // 0.3 m straight ahead along +x
    const auto after = RoverCentre(Grab());
    EXPECT_NEAR(after.first - before.first, 48, 4);
    EXPECT_NEAR(after.second, before.second, 1);
}

}  // namespace
}  // namespace sim
