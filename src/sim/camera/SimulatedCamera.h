// The simulated camera: a capture driver that films the terrain and the rover from above,
// with a little sensor noise, in any of the three frame formats the station converts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/CaptureService.h"

namespace sim {

// Where the rover is now: metres from the terrain's bottom-left corner, heading in radians
// (0 = along +x, counter-clockwise).
struct RoverPose {
    double x = 1.0;
    double y = 0.75;
    double heading = 0.0;
};

using RoverPoseSource = std::function<RoverPose()>;

inline constexpr double kTerrainWidthM = 2.0;
inline constexpr double kTerrainHeightM = 1.5;
inline constexpr char kSimulatedCameraName[] = "Sandpiper simulated camera";
inline constexpr char kSimulatedCameraVersion[] = "1.0";

// Pictures of the scene as bottom-up BGR, W x H, three bytes a pixel, no padding: the terrain
// alone, the rover drawn over a picture, and both.
void RenderTerrain(int width, int height, std::vector<std::uint8_t>& bgr);
void DrawRover(const RoverPose& pose, int width, int height, std::vector<std::uint8_t>& bgr);
void RenderScene(const RoverPose& pose, int width, int height, std::vector<std::uint8_t>& bgr);

// The capture service of the simulated camera: one driver, at the index it is given.
class SimulatedCameraService final : public platform::CaptureService {
public:
    SimulatedCameraService(int driverIndex, RoverPoseSource pose);
    bool DescribeDriver(int n, platform::CaptureDriverInfo& info) override;
    std::unique_ptr<platform::CaptureWindow> CreateWindow(int left, int top, int width,
                                                          int height) override;
    int DriverIndex() const { return driverIndex_; }

private:
    int driverIndex_;
    RoverPoseSource pose_;
};

}  // namespace sim
