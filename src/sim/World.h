// The simulated rover world: a terrain of 2 x 1.5 m with rocks and light and dark ground, and
// a rover with two driven wheels on ports A (left) and B (right) whose speed follows the power
// level. The pose is integrated over time, so any reader gets the pose of "now".
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace sim {

struct Pose {
    double x = 0, y = 0;  // metres from the terrain's lower left corner
    double heading = 0;   // radians, counter-clockwise from the x axis
};

struct Rock {
    double x, y, radius;
};
struct DarkPatch {
    double x, y, radius;
};

class World {
public:
    static constexpr double kWidth = 2.0, kHeight = 1.5;
    static constexpr double kRoverRadius = 0.08;
    static constexpr double kTrack = 0.12;             // distance between the wheels
    static constexpr double kSpeedAtFullPower = 0.15;  // metres per second at level 7

    explicit World(platform::Clock& clock);

    // Signed power -7..7 of port 0 (A, left wheel) or 1 (B, right wheel); other ports drive
    // nothing in this rover.
    void SetMotor(int port, int power);
    int Motor(int port);
    Pose PoseNow();
    // Brightness of the ground under the light sensor, 0 dark .. 1 bright.
    double LightNow();
    // The bumper at the rover's front touches a rock or the terrain's edge.
    bool TouchNow();

    const std::vector<Rock>& Rocks() const { return rocks_; }
    const std::vector<DarkPatch>& DarkPatches() const { return dark_; }
    // Ground brightness at a point (used by the camera too).
    double GroundAt(double x, double y) const;

private:
    void AdvanceLocked();
    bool Blocked(double x, double y) const;

    platform::Clock& clock_;
    std::mutex mutex_;
    Pose pose_;
    int power_[2] = {0, 0};
    std::int64_t lastMs_;
    std::vector<Rock> rocks_;
    std::vector<DarkPatch> dark_;
};

// "pose x=... y=... heading=... motors=a,b" for the simulator's log.
std::string DescribePose(World& world);

}  // namespace sim
