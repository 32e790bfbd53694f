// Builds the rover subsystem (move executor, drivers, detection, programs, sensors and, when
// the profile enables it, the simulated rover world) and fills the application's hooks.
#pragma once

#include <functional>
#include <memory>

#include "app/Application.h"

namespace rover {
class Rover;
class Sensors;
class UserPrograms;
}  // namespace rover
namespace sim {
class World;
}
namespace web {
class DriveTarget;
}

namespace app {

struct RoverParts;

// Owns everything the rover subsystem made; keep it alive as long as the application.
class RoverWiring {
public:
    explicit RoverWiring(std::unique_ptr<RoverParts> parts);
    ~RoverWiring();
    // The executor that every source of moves calls (on the main thread).
    rover::Rover& Rover();
    rover::UserPrograms& Programs();
    rover::Sensors& Sensors();
    // Web driving's view of the rover; every call runs on the main thread.
    web::DriveTarget& WebDrive();
    // The web's zoom choice goes to the camera's picture size (set before start-up).
    void UseCameraPictureSize(std::function<int()> get, std::function<void(int)> set);
    // The simulated world while the simulator runs, else none (the simulated camera films it).
    sim::World* SimulatedWorld();

private:
    std::unique_ptr<RoverParts> parts_;
};

std::unique_ptr<RoverWiring> WireRover(Application& application, const Services& services);

}  // namespace app
