// The sandpiper program: a station or an Earth site, decided by its profile.
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/RcxDriverCheck.h"
#include "app/WireCamera.h"
#include "app/WireRover.h"
#include "app/WireWeb.h"
#include "core/ControlView.h"
#include "core/OperatorLog.h"
#include "core/Paths.h"
#include "core/Profile.h"
#include "gui/ControlWindow.h"
#include "gui/TrayIcon.h"
#include "platform/InstanceLock.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/Thread.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtSound.h"
#include "platform/qt/QtUi.h"

namespace {

// True when any of the three variables is set to a non-empty string; an empty value counts as
// unset, so exporting DISPLAY= still selects headless mode.
bool HasDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// SIGINT and SIGTERM arrive on a descriptor the main loop watches, so that they end the program
// through the orderly shutdown. They are blocked before any other thread exists.
int BlockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The mask is set before Qt or any worker thread starts, because new threads inherit the
    // caller's mask and must not take these signals themselves. signalfd(-1, ...) creates a new
    // descriptor and returns -1 on failure, which main checks before watching or closing it.
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped, so the parser sees only the real arguments.
    app::CommandLine cl = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!cl.error.empty()) {
        std::cerr << "sandpiper: " << cl.error << "\n" << app::kUsage;
        // Status 2 marks a command-line error, apart from the status 1 that start-up failures use
        // below.
        return 2;
    }
    // --add-user returns before signals are blocked or any Qt application exists, so it needs
    // neither a display nor an event loop.
    if (!cl.addUser.empty()) return app::AddWebUserFromCommandLine(cl);
    const int signalFd = BlockStopSignals();
    platform::IgnoreBrokenPipes();

    // Headless either on request or when no display is set. The choice picks the Qt application
    // type here and the Ui, Sound and view below.
    const bool headless = cl.headless || !HasDisplay();
    // Held as the base type, so either kind lives until main returns, after the event loop.
    std::unique_ptr<QCoreApplication> qapp;
    if (headless)
        qapp = std::make_unique<QCoreApplication>(argc, argv);
    else
        qapp = std::make_unique<QApplication>(argc, argv);

    // The absolute path is taken once, and the instance lock below is keyed on profile.Path().
    core::Profile profile(core::AbsolutePath(cl.profilePath));

    platform::qt::QtEventLoop loop;
    platform::SystemClock clock;
    platform::PosixShell shell;
    std::unique_ptr<platform::Ui> ui;
    std::unique_ptr<platform::Sound> sound;
    std::unique_ptr<core::ControlView> view;
    // Stays null when headless. Otherwise it is a non-owning pointer into view, used by the close
    // handler and the tray.
    gui::ControlWindow* window = nullptr;
    if (headless) {
        ui = std::make_unique<platform::HeadlessUi>(
            [](const std::string& t) { core::Log().Write(t); });
        sound = std::make_unique<platform::SilentSound>();
        view = std::make_unique<core::HeadlessControlView>();
    } else {
        ui = std::make_unique<platform::qt::QtUi>();
        sound = std::make_unique<platform::qt::QtSound>();
        auto w = std::make_unique<gui::ControlWindow>();
        window = w.get();
        view = std::move(w);
    }

    // A profile that cannot be written is reported once; the program goes on with the values
    // it has, and every failed write is logged.
    std::atomic<bool> writeFailureShown{false};
    // The sink may run on any thread that writes the profile. Every failure is logged, but
    // exchange lets only the first one post a message box. Posting runs the box on the main
    // thread, through loop and ui, which are locals of main.
    profile.SetWriteFailureSink([&](const std::string& path, int error) {
        std::string text = "The settings file " + path + " cannot be written (" +
                           std::strerror(error) +
                           ").\nSettings changed while the program runs "
                           "will not be kept.";
        core::Log().Write(text);
        if (!writeFailureShown.exchange(true))
            loop.Post([&ui, text] {
                ui->MessageBox(
                    {text, "SandPiper", platform::Buttons::Ok, platform::Icon::Warning, {}});
            });
    });

    // Before any window: the RCX driver component must be in place.
    if (std::string failure = app::CheckRcxDriver(profile); !failure.empty()) {
        // Shown before the frame or the instance lock exists; the program ends with status 1.
        ui->MessageBox({failure, "SandPiper", platform::Buttons::Ok, platform::Icon::Error, {}});
        return 1;
    }

    app::MainFrame frame(loop, *ui, shell, *view);
    // Registered before any subsystem can reach TheAppHost(). It is cleared after Shutdown, while
    // frame still exists.
    core::SetAppHost(&frame);

    platform::InstanceLock instance;
    // HeldElsewhere shows user message 2 and exits with 1. Failed only logs and runs without the
    // lock. Acquired goes on.
    switch (instance.Acquire(profile.Path())) {
        case platform::InstanceLock::Result::HeldElsewhere:
            frame.ShowUserMessage(2);
            return 1;
        case platform::InstanceLock::Result::Failed:
            core::Log().Write("Could not create " + instance.LockPath() +
                              "; a second copy on this profile would not be noticed.");
            break;
        case platform::InstanceLock::Result::Acquired:
            break;
    }

    const app::Services services{loop, clock, *ui, *sound, *view, profile};
    app::Application application(services);
    // The order matters. The camera is given a function that asks the rover wiring for its
    // simulated world when called. The rover then takes the camera's picture-size getter and
    // setter, and the web side gets both the rover's drive and the camera's web pictures.
    auto roverWiring = app::WireRover(application, services);
    auto camera = app::WireCamera(application, services,
                                  [&roverWiring] { return roverWiring->SimulatedWorld(); });
    roverWiring->UseCameraPictureSize(camera->getPictureSize, camera->setPictureSize);
    auto webWiring =
        app::WireWeb(application, services, &roverWiring->WebDrive(), camera->webPictures.get());
    // Quit requests from the frame, such as the tray menu, go through application.Quit.
    frame.SetQuitHandler([&application] { application.Quit(); });
    if (signalFd >= 0) {
        loop.Watch(signalFd, platform::IoEvent::Readable, [&application](int fd) {
            signalfd_siginfo info;
            // Drains every queued siginfo so the descriptor stops being readable. The descriptor
            // is non-blocking, so read returns -1 once it is empty. Several signals at once lead
            // to one log line and one Quit.
            while (::read(fd, &info, sizeof info) == sizeof info) {
            }
            core::Log().Write("Stop signal received");
            application.Quit();
        });
    }

    std::unique_ptr<gui::TrayIcon> tray;
    if (window) {
        // Closing the window only hides the GUI; the program keeps running.
        window->SetClosedHandler([&frame] { frame.SetGuiVisible(false); });
        if (gui::TrayIcon::Available()) {
            tray = std::make_unique<gui::TrayIcon>(
                window->windowIcon(), "Sand Piper 4.5",
                [&frame, window] {
                    if (window->isVisible())
                        frame.HideGui();
                    else
                        frame.ShowGui();
                },
                [&frame] { frame.Quit(); });
            // Keeps the text of tray menu item 0 in step with what the frame reports.
            frame.SetTrayTextHandler([&tray](const std::string& t) {
                if (tray) tray->SetMenuItemText(0, t);
            });
        }
    }
    frame.SetGuiVisible(true);

    const app::StartOutcome outcome = application.Start();
    // Only Exit1 returns at once. Every other outcome reaches the event loop, but only Running
    // shows the window and logs the running line.
    if (outcome == app::StartOutcome::Exit1) return 1;
    // Without a tray the window could never be reached: show it at start.
    if (window && outcome == app::StartOutcome::Running && (cl.show || !tray)) frame.ShowGui();
    if (outcome == app::StartOutcome::Running)
        core::Log().Write(application.EarthSite() ? "Earth site running" : "Station running");

    // Run blocks until quit, and its result becomes the exit status. Shutdown follows before the
    // AppHost is cleared and the signal descriptor is closed.
    const int code = loop.Run();
    application.Shutdown();
    core::SetAppHost(nullptr);
    if (signalFd >= 0) ::close(signalFd);
    return code;
}
