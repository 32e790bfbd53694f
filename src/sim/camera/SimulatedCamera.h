// The simulated camera: a capture driver that films the simulated world's terrain and rover
// from above, with a little sensor noise, in any of the three frame formats the station
// converts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/CaptureService.h"
#include "sim/World.h"

namespace sim {

// The world the camera films, asked at every grab: the simulator starts after the camera is
// built, and without a world the camera sees bare ground.
using WorldSource = std::function<World*()>;

inline constexpr char kSimulatedCameraName[] = "Sandpiper simulated camera";
inline constexpr char kSimulatedCameraVersion[] = "1.0";

// Pictures of the world as bottom-up BGR, W x H, three bytes a pixel, no padding: the terrain
// alone (world may be none), and the rover drawn over a picture.
void RenderTerrain(const World* world, int width, int height, std::vector<std::uint8_t>& bgr);
void DrawRover(const Pose& pose, int width, int height, std::vector<std::uint8_t>& bgr);

// The capture service of the simulated camera: one driver, at the index it is given.
class SimulatedCameraService final : public platform::CaptureService {
public:
    SimulatedCameraService(int driverIndex, WorldSource world);
    bool DescribeDriver(int n, platform::CaptureDriverInfo& info) override;
    std::unique_ptr<platform::CaptureWindow> CreateWindow(int left, int top, int width,
                                                          int height) override;
    int DriverIndex() const { return driverIndex_; }

private:
    int driverIndex_;
    WorldSource world_;
};

}  // namespace sim
