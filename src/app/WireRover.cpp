// The rover subsystem's part in the program's life: the simulated world and the interface
// detection at start-up, move timing and sensors in the main tick, the settings and the
// interface's close at shutdown.
#include "app/WireRover.h"

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "core/OperatorLog.h"
#include "core/Paths.h"
#include "platform/PortIo.h"
#include "platform/SerialPort.h"
#include "rover/IfbDriver.h"
#include "rover/InterfaceDetection.h"
#include "rover/IrTowerControl.h"
#include "rover/RcxDriver.h"
#include "rover/Rover.h"
#include "rover/Sensors.h"
#include "rover/SerialDevices.h"
#include "rover/UserPrograms.h"
#include "sim/Simulator.h"
#include "web/DriveTarget.h"

namespace app {
namespace {

// The RCX is polled every fourth main tick.
constexpr int kRcxPollTicks = 4;
// The tickCount value at which RunTestActions runs. tickCount is advanced only by the RcxSensors
// step, once per main tick, so the MoveTiming step sees this value on one tick only.
constexpr int kTestActionTick = 10;

// Gives the name used in the start-up log line; any kind other than Interface B or RCX gives
// "none".
const char* InterfaceName(rover::InterfaceKind kind) {
    switch (kind) {
        case rover::InterfaceKind::InterfaceB:
            return "Interface B";
        case rover::InterfaceKind::Rcx:
            return "RCX";
        default:
            return "none";
    }
}

}  // namespace

// Web driving on the rover. A worker's call is handed to the main thread, which owns the rover
// and its serial port.
class RoverWebDrive final : public web::DriveTarget {
public:
    RoverWebDrive(platform::EventLoop& loop, rover::Rover& rover, rover::UserPrograms& programs)
        : loop_(loop), rover_(rover), programs_(programs) {}

    // Each getter fills a local on the main thread and then returns it. InvokeAndWait blocks the
    // worker until the task has run, which is why capturing locals by reference holds.
    web::DriveValues GetDriveValues() override {
        web::DriveValues v;
        OnMain([&] {
            const rover::DriveSettings& d = rover_.State().drive.Local();
            // Only power level 1 is read here and set below.
            v = {d.forwardBackDuration, d.leftRightDuration, rover_.State().PowerLevel(1)};
        });
        return v;
    }
    void SetDriveValues(const web::DriveValues& v) override {
        OnMain([&] {
            rover::DriveSettings& d = rover_.State().drive.Local();
            // The web's values pass through DurationInRange and PowerInRange before they are
            // stored in the local drive settings.
            d.forwardBackDuration = rover::DurationInRange(v.distance);
            d.leftRightDuration = rover::DurationInRange(v.angle);
            rover_.State().SetPowerLevel(1, rover::PowerInRange(v.power));
        });
    }
    void ApplyPowerLevel() override {
        OnMain([&] { rover_.ApplyPowerLevel(1); });
    }
    void StartMove(int moveCode) override {
        OnMain([&] { rover_.StartMove(moveCode); });
    }
    int CurrentMove() override {
        int move = rover::Idle;
        OnMain([&] { move = rover_.State().currentMove; });
        return move;
    }
    std::vector<std::string> ProgramNames() override {
        std::vector<std::string> names;
        OnMain([&] { names = programs_.Names(); });
        return names;
    }
    int CurrentProgram() override {
        int position = 0;
        OnMain([&] { position = programs_.CurrUserProgram(); });
        return position;
    }
    void SetCurrentProgram(int index) override {
        OnMain([&] { programs_.SetCurrUserProgram(index); });
    }
    // The picture size belongs to the camera, which takes the web's zoom choice; without a
    // camera the choice is only remembered.
    int PictureSize() override { return getPictureSize_ ? getPictureSize_() : pictureSize_.load(); }
    void SetPictureSize(int size) override {
        // The value is always stored, so it is what PictureSize returns when no camera getter has
        // been set.
        pictureSize_ = size;
        if (setPictureSize_) setPictureSize_(size);
    }
    void UseCameraPictureSize(std::function<int()> get, std::function<void(int)> set) {
        getPictureSize_ = std::move(get);
        setPictureSize_ = std::move(set);
    }

private:
    // Runs fn on the main thread and returns only after it has finished.
    void OnMain(const platform::EventLoop::Task& fn) { loop_.InvokeAndWait(fn); }

    platform::EventLoop& loop_;
    rover::Rover& rover_;
    rover::UserPrograms& programs_;
    // Starts at 0, the large picture size.
    std::atomic<int> pictureSize_{0};
    std::function<int()> getPictureSize_;
    std::function<void(int)> setPictureSize_;
};

struct RoverParts {
    // Members are built in declaration order, which this list follows. ports, portIo and devices
    // exist before ifb and control take them, and detection comes last because it takes references
    // to the parts above it. control gets a function that posts work to the main loop, so what it
    // hands over runs later on the main thread.
    explicit RoverParts(const Services& s)
        : services(s),
          devices(s.profile),
          ifb(ports, devices, s.clock, portIo),
          control(ports, devices,
                  [&loop = s.loop](std::function<void()> fn) { loop.Post(std::move(fn)); }),
          rover(s.clock),
          rcx(control, rover.State(), s.clock),
          sensors(rover.State(), s.clock),
          programs(s.profile, rover, s.clock),
          webDrive(s.loop, rover, programs),
          detection({s.profile, ports, devices, ifb, control, rcx, rover.State(), {}}) {}

    Services services;
    platform::PosixSerialPorts ports;
    platform::PosixPortIo portIo;
    rover::SerialDevices devices;
    rover::IfbDriver ifb;
    rover::IrTowerControl control;
    rover::Rover rover;
    rover::RcxDriver rcx;
    rover::Sensors sensors;
    rover::UserPrograms programs;
    RoverWebDrive webDrive;
    rover::InterfaceDetection detection;
    std::unique_ptr<sim::Simulator> simulator;
    // Set at the end of detectInterface. Saving programs, writing settings and closing the rover
    // all do nothing before that.
    bool loaded = false;
    int tickCount = 0;
    // Starts at Ready, so the first RCX log line appears only when the state first differs from
    // Ready.
    rover::RcxState loggedRcxState = rover::RcxState::Ready;
    // Compared by LogSensorChanges with the current readings.
    rover::SensorReadings lastLogged;
};

RoverWiring::RoverWiring(std::unique_ptr<RoverParts> parts) : parts_(std::move(parts)) {}
RoverWiring::~RoverWiring() = default;
rover::Rover& RoverWiring::Rover() {
    return parts_->rover;
}

rover::UserPrograms& RoverWiring::Programs() {
    return parts_->programs;
}
rover::Sensors& RoverWiring::Sensors() {
    return parts_->sensors;
}
void RoverWiring::UseCameraPictureSize(std::function<int()> get, std::function<void(int)> set) {
    parts_->webDrive.UseCameraPictureSize(std::move(get), std::move(set));
}

web::DriveTarget& RoverWiring::WebDrive() {
    return parts_->webDrive;
}

sim::World* RoverWiring::SimulatedWorld() {
    // Null when the simulator is disabled or failed to start.
    return parts_->simulator ? &parts_->simulator->GetWorld() : nullptr;
}

namespace {

void StartSimulator(RoverParts& p, Application& application) {
    const sim::SimulatorSettings settings = sim::ReadSimulatorSettings(p.services.profile);
    if (!settings.enabled) return;
    p.simulator = std::make_unique<sim::Simulator>(p.services.clock);
    // The log file goes into TEMP under the installation folder, as <install>/TEMP/simulator.log.
    const std::string log =
        core::JoinPath(core::JoinPath(application.InstallDir(), "TEMP"), "simulator.log");
    std::string error;
    if (!p.simulator->Start(settings, log, error)) {
        core::Log().Write("Simulated rover world not started: " + error);
        // Dropping the simulator leaves SimulatedWorld null and gives closeRover nothing to stop.
        // No device override is set, so detection uses the profile's own devices.
        p.simulator.reset();
        return;
    }
    // For this run only: the profile keeps its own device names.
    p.devices.SetForThisRun(settings.port, p.simulator->DevicePath());
    // For example, interface 1 on port 2 logs "Simulated RCX behind an IR tower on COM2 (…)". Any
    // other interface value is named as an Interface B box.
    core::Log().Write(std::string("Simulated ") +
                      (settings.interface == 1 ? "RCX behind an IR tower" : "Interface B box") +
                      " on COM" + std::to_string(settings.port) + " (" + p.simulator->DevicePath() +
                      ")");
}

// Test hook for system tests while no other source of moves is built in: the environment
// variable SANDPIPER_TEST_ROVER lists actions run once, a second after start-up (when the
// first RCX poll has found the brick), "sensors" to switch the sensors on and a number to
// start that move code.
void RunTestActions(RoverParts& p) {
    const char* actions = std::getenv("SANDPIPER_TEST_ROVER");
    if (!actions) return;
    std::stringstream in(actions);
    // Items are split at commas. For "sensors,3,x," the sensors are switched on, move 3 is
    // started, and "x" and the empty item are skipped. Only plain digits count as a move, so "-1"
    // is skipped too.
    for (std::string action; std::getline(in, action, ',');) {
        if (action == "sensors")
            p.sensors.SensorsOn();
        else if (!action.empty() && action.find_first_not_of("0123456789") == std::string::npos)
            p.rover.StartMove(std::atoi(action.c_str()));
    }
}

void LogRcxState(RoverParts& p) {
    static const char* const kNames[] = {"needs firmware", "downloading firmware",
                                         "checking the control", "ready"};
    const rover::RcxState s = p.rcx.State();
    // Only changes of state are logged.
    if (s == p.loggedRcxState) return;
    p.loggedRcxState = s;
    // The state's integer value picks its name from kNames, in the order listed.
    core::Log().Write(std::string("RCX ") + kNames[static_cast<int>(s)]);
}

void LogSensorChanges(RoverParts& p) {
    const rover::SensorReadings& s = p.rover.State().sensors.Local();
    // Nothing is logged while the sensors are off. While they are on, a line is written when light
    // or touch differs from the last logged reading, or when that reading had the sensors off.
    if (!s.sensorsOn ||
        (s.light == p.lastLogged.light && s.touch == p.lastLogged.touch && p.lastLogged.sensorsOn))
        return;
    p.lastLogged = s;
    core::Log().Write("Sensors: light " + std::to_string(s.light) + " touch " +
                      std::to_string(s.touch));
}

}  // namespace

std::unique_ptr<RoverWiring> WireRover(Application& application, const Services& services) {
    auto parts = std::make_unique<RoverParts>(services);
    RoverParts& p = *parts;
    Hooks& hooks = application.GetHooks();

    // One alert set is shared by all four components: the UI for boxes and the ouch sound, which
    // stops any playing sound first.
    rover::RoverAlerts alerts;
    alerts.ui = &services.ui;
    alerts.ouch = [&p, &application] {
        p.services.sound.Stop();
        application.PlaySound("ouch.wav");
    };
    p.sensors.SetAlerts(alerts);
    p.rcx.SetAlerts(alerts);
    p.detection.SetAlerts(alerts);
    p.programs.SetAlerts(alerts);
    p.programs.SetDrivers(&p.ifb, &p.rcx);
    p.programs.SetLocalMode([&application] { return application.LocalMode(); });
    // The rover gets the program list and a callback that runs a user program by name.
    p.rover.SetPrograms(&p.programs.List(),
                        [&p](const std::string& name) { p.programs.RunUserProgram(name); });
    p.rover.SetInterfaceB(&p.ifb);
    p.rover.SetRcx(&p.rcx);
    // When the RCX link comes back, the current move is reset to Idle.
    p.rcx.SetLinkRestored([&p] { p.rover.State().currentMove = rover::Idle; });
    p.sensors.SetRcxReconfigure([&p] {
        // Clearing the configured mark first makes RcxConfigureSensors configure the sensors
        // again.
        p.rcx.ClearSensorsConfigured();
        p.rcx.RcxConfigureSensors();
    });

    // Order matters here. The earth-site flag, installation folder, drive settings and sensor
    // inputs are set before the simulator starts and detection runs. The programs get the RCX
    // program time only afterwards, from detection's settings.
    hooks.detectInterface = [&p, &application] {
        const bool earthSite = application.EarthSite();
        p.rover.SetEarthSite(earthSite);
        p.rcx.SetEarthSite(earthSite);
        p.sensors.SetEarthSite(earthSite);
        p.rcx.SetInstallDir(application.InstallDir());
        p.rover.LoadDriveSettings(application.Settings());
        const core::ControlSettings& s = application.Settings();
        p.sensors.SetInputs(s.lightSensorPort, s.touchSensorPort);
        p.rcx.SetSensorInputs(s.lightSensorPort, s.touchSensorPort);
        StartSimulator(p, application);
        p.detection.DetectInterface(earthSite);
        p.programs.SetEarthSite(earthSite);
        p.programs.SetRcxProgramOnTime(p.detection.Settings().rcxProgramOnTime);
        p.loaded = true;
        const rover::RoverState& st = p.rover.State();
        // For example "Rover interface: RCX on COM2", or "Rover interface: none" when no interface
        // was found.
        core::Log().Write(std::string("Rover interface: ") + InterfaceName(st.interfaceKind) +
                          (st.interfaceKind == rover::InterfaceKind::None
                               ? ""
                               : " on COM" + std::to_string(st.serialPort)));
    };
    hooks.loadUserPrograms = [&p] {
        p.programs.LoadUserCommands();
        // When the programs cannot be loaded, the hook reports false and the program buttons are
        // not loaded.
        if (!p.programs.LoadUserPrograms()) return false;
        p.programs.LoadProgramButtons();
        return true;
    };
    hooks.saveUserPrograms = [&p] {
        if (p.loaded) p.programs.SaveUserPrograms();
    };
    hooks.Tick(TickStep::MoveTiming) = [&p] {
        if (p.tickCount == kTestActionTick) RunTestActions(p);
        p.rover.MoveTick();
        return true;
    };
    hooks.Tick(TickStep::InterfaceBSensors) = [&p] {
        // Interface B sensors are read on every tick, RCX ones only on every fourth.
        if (p.rover.State().interfaceKind == rover::InterfaceKind::InterfaceB) {
            p.sensors.IfbSensorTick(p.ifb, p.rover.Outputs());
            LogSensorChanges(p);
        }
        return true;
    };
    hooks.Tick(TickStep::RcxSensors) = [&p] {
        // The post-increment polls at counts 0, 4, 8 and so on; over counts 0 to 7 the RCX is
        // polled on the first and fifth ticks. The count advances even when no RCX is attached.
        if (p.tickCount++ % kRcxPollTicks != 0) return true;
        if (p.rover.State().interfaceKind == rover::InterfaceKind::Rcx) {
            p.rcx.RcxPoll();
            p.sensors.RcxSensorTick();
            LogRcxState(p);
            LogSensorChanges(p);
        }
        return true;
    };
    // Copies the drive settings and sensor inputs into the settings record, then writes
    // Serial_port and LegoInterface (the interface kind as its integer value) through the edit.
    hooks.writeRoverSettings = [&p](core::ControlSettings& s, core::ProfileEdit& e) {
        if (!p.loaded) return;
        p.rover.StoreDriveSettings(s);
        s.lightSensorPort = p.sensors.LightInput();
        s.touchSensorPort = p.sensors.TouchInput();
        const rover::RoverState& st = p.rover.State();
        e.WriteInt(core::kSandpiperSection, "Serial_port", st.serialPort);
        e.WriteInt(core::kSandpiperSection, "LegoInterface", static_cast<int>(st.interfaceKind));
    };
    hooks.closeRover = [&p] {
        if (!p.loaded) return;
        // The interface is closed before the simulator that serves its device is stopped.
        if (p.rover.State().interfaceKind == rover::InterfaceKind::InterfaceB)
            p.ifb.IfbDisconnect(p.rover.State().serialPort);
        else if (p.rover.State().interfaceKind == rover::InterfaceKind::Rcx)
            p.rcx.RcxShutdown();
        if (p.simulator) p.simulator->Stop();
    };
    // The hook lambdas point into the heap RoverParts that the returned wiring owns, so the wiring
    // must outlive the hooks' last call.
    return std::make_unique<RoverWiring>(std::move(parts));
}

}  // namespace app
