// The rover subsystem's part in the program's life: start-up, main tick and shutdown.
#include "app/WireRover.h"

#include "core/OperatorLog.h"
#include "rover/Rover.h"

namespace app {

struct RoverParts {
    explicit RoverParts(const Services& s) : services(s), rover(s.clock) {}
    Services services;
    rover::Rover rover;
    bool loaded = false;
};

RoverWiring::RoverWiring(std::unique_ptr<RoverParts> parts) : parts_(std::move(parts)) {}
RoverWiring::~RoverWiring() = default;
rover::Rover& RoverWiring::Rover() {
    return parts_->rover;
}

std::unique_ptr<RoverWiring> WireRover(Application& application, const Services& services) {
    auto parts = std::make_unique<RoverParts>(services);
    RoverParts& p = *parts;
    Hooks& hooks = application.GetHooks();

    hooks.detectInterface = [&p, &application] {
        p.rover.SetEarthSite(application.EarthSite());
        p.rover.LoadDriveSettings(application.Settings());
        p.loaded = true;
    };
    hooks.tick[static_cast<std::size_t>(TickStep::MoveTiming)] = [&p] {
        p.rover.MoveTick();
        return true;
    };
    hooks.writeRoverSettings = [&p, &application] {
        if (!p.loaded) return;
        core::ControlSettings& s = application.Settings();
        p.rover.StoreDriveSettings(s);
        p.services.profile.Edit([&](core::ProfileEdit& e) {
            e.WriteInt(core::kSandpiperSection, "Distance", s.distance);
            e.WriteInt(core::kSandpiperSection, "Angle", s.angle);
            e.WriteInt(core::kSandpiperSection, "Power", s.power);
            return true;
        });
    };
    return std::make_unique<RoverWiring>(std::move(parts));
}

}  // namespace app
