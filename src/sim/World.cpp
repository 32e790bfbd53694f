// Rover kinematics and the terrain's ground and rocks.
#include "sim/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {
constexpr std::int64_t kStepMs = 10;
constexpr double kSensorAhead = 0.05;
}  // namespace

World::World(platform::Clock& clock)
    : clock_(clock),
      lastMs_(clock.NowMs()),
      rocks_{{1.55, 0.75, 0.10}, {0.45, 1.15, 0.08}, {1.10, 0.25, 0.06}},
      dark_{{0.9, 1.0, 0.25}, {1.6, 1.25, 0.15}} {
    pose_ = {0.5, 0.5, 0.0};
}

// Rocks are tested before dark patches, so a point inside both reads 0.5. Ground outside both
// reads 0.8.
double World::GroundAt(double x, double y) const {
    for (const Rock& r : rocks_)
        if (std::hypot(x - r.x, y - r.y) < r.radius) return 0.5;
    for (const DarkPatch& d : dark_)
        if (std::hypot(x - d.x, y - d.y) < d.radius) return 0.2;
    return 0.8;
}

// True where the rover's centre may not stand: within one rover radius of an edge, or of a rock's
// rim.
bool World::Blocked(double x, double y) const {
    if (x < kRoverRadius || y < kRoverRadius || x > kWidth - kRoverRadius ||
        y > kHeight - kRoverRadius)
        return true;
    for (const Rock& r : rocks_)
        if (std::hypot(x - r.x, y - r.y) < r.radius + kRoverRadius) return true;
    return false;
}

// Splits the time since the last call into steps of at most 10 ms of two-wheel motion; for
// example, 25 ms runs steps of 10, 10 and 5 ms. Callers hold mutex_.
void World::AdvanceLocked() {
    const std::int64_t now = clock_.NowMs();
    // A clock that jumps far ahead (a suspended machine) moves the rover at most a minute.
    std::int64_t left = std::min<std::int64_t>(now - lastMs_, 60'000);
    // lastMs_ moves on even when both motors are off, so a stopped rover does not later catch up
    // on idle time.
    lastMs_ = now;
    const double vLeft = power_[0] * kSpeedAtFullPower / 7.0;
    const double vRight = power_[1] * kSpeedAtFullPower / 7.0;
    if (vLeft == 0 && vRight == 0) return;
    while (left > 0) {
        const double dt = static_cast<double>(std::min(left, kStepMs)) / 1000.0;
        left -= kStepMs;
        const double v = (vLeft + vRight) / 2;
        // The turn rate is the wheel speed difference over the track. With A at full power forward
        // and B at full power back, w = (-0.15 - 0.15) / 0.12 = -2.5 rad/s.
        const double w = (vRight - vLeft) / kTrack;
        const double heading = pose_.heading + w * dt;
        const double x = pose_.x + v * std::cos(heading) * dt;
        const double y = pose_.y + v * std::sin(heading) * dt;
        // Keeps the heading within -pi..pi.
        pose_.heading = std::remainder(heading, 2 * M_PI);
        // Against a rock or the edge the wheels slip: the rover turns but does not move on.
        if (!Blocked(x, y)) pose_.x = x, pose_.y = y;
    }
}

// The pose is first brought up to now under the old power, so the new power takes effect from this
// moment.
void World::SetMotor(int port, int power) {
    if (port < 0 || port > 1) return;
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    power_[port] = std::clamp(power, -7, 7);
}

int World::Motor(int port) {
    std::lock_guard lock(mutex_);
    return port >= 0 && port <= 1 ? power_[port] : 0;
}

Pose World::PoseNow() {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return pose_;
}

double World::LightNow() {
    const Pose p = PoseNow();
    return GroundAt(p.x + kSensorAhead * std::cos(p.heading),
                    p.y + kSensorAhead * std::sin(p.heading));
}

// The bumper point lies 15 mm beyond the rover's rim, straight ahead. Unlike Blocked, it counts
// rocks by their own radius.
bool World::TouchNow() {
    const Pose p = PoseNow();
    const double reach = kRoverRadius + 0.015;
    const double bx = p.x + reach * std::cos(p.heading), by = p.y + reach * std::sin(p.heading);
    if (bx <= 0 || by <= 0 || bx >= kWidth || by >= kHeight) return true;
    for (const Rock& r : rocks_)
        if (std::hypot(bx - r.x, by - r.y) < r.radius) return true;
    return false;
}

std::string DescribePose(World& world) {
    const Pose p = world.PoseNow();
    char buf[160];
    std::snprintf(buf, sizeof buf, "pose x=%.3f y=%.3f heading=%.1f motors=%d,%d", p.x, p.y,
                  p.heading * 180 / M_PI, world.Motor(0), world.Motor(1));
    return buf;
}

}  // namespace sim
